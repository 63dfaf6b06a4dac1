// Converts EasyList and EasyPrivacy and prints lines per second beside a baseline that only reads
// the file and splits it into lines, measured in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Brenvik/FilterListConverter/ELListParser.h"
#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/Files.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;

std::string readList(const char* path) {
  std::optional<std::string> text = foundation::readFile(path);
  if (!text) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  return *text;
}

size_t baseline(const char* path) {
  const std::string text = readList(path);
  size_t lines = 0;
  brenvik::enumerateLines(text, [&](std::string_view) { ++lines; });
  return lines;
}

size_t parse(const char* path) {
  const std::string text = readList(path);
  std::ostringstream refusals;
  brenvik::ELListStatistics statistics;
  brenvik::ELListParser::parseList(text, 0, {}, refusals, &statistics);
  return statistics.linesRead;
}

size_t convert(const char* path) {
  const std::string text = readList(path);
  std::ostringstream refusals;
  brenvik::ELListStatistics statistics;
  auto entries = brenvik::ELListParser::parseList(text, 0, {}, refusals, &statistics);
  auto json = brenvik::toJSONString(entries, false);
  if (!json) std::exit(1);
  return statistics.linesRead;
}

struct Timing {
  double best = 1e100;  // seconds
  size_t lines = 0;
};

void time(const std::function<size_t()>& run, Timing& timing) {
  const auto start = Clock::now();
  timing.lines = run();
  timing.best = std::min(timing.best, std::chrono::duration<double>(Clock::now() - start).count());
}

void measure(const char* name, const char* path) {
  Timing read, parsed, converted;
  // Interleaved, so that a noisy moment hits every measurement alike; the best round counts.
  for (int round = 0; round < kRounds; ++round) {
    time([&] { return baseline(path); }, read);
    time([&] { return parse(path); }, parsed);
    time([&] { return convert(path); }, converted);
  }
  auto report = [&](const char* what, const Timing& timing) {
    std::printf("%-11s %-22s %8zu lines %9.2f ms %12.0f lines/s  %6.1fx baseline\n", name, what, timing.lines,
                timing.best * 1e3, timing.lines / timing.best, timing.best / read.best);
  };
  report("read+split (baseline)", read);
  report("parseList", parsed);
  report("parseList+JSON", converted);
}

}  // namespace

int main() {
  measure("EasyList", BRENVIK_EASYLIST);
  measure("EasyPrivacy", BRENVIK_EASYPRIVACY);
  return 0;
}
