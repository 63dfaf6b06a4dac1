// Converts EasyList and EasyPrivacy and prints lines per second, each beside a baseline measured
// in the same run, as medians of interleaved rounds:
//  - brenvik-convert as a whole process (start, read, convert, write the rules file atomically),
//    into a new file and over the last one, against `wc -l` of the same file;
//  - the converter in this process (parse, and parse with the JSON text), against reading the file
//    and splitting it into lines.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Brenvik/FilterListConverter/ELBlockerEntry.h"
#include "Brenvik/FilterListConverter/ELListParser.h"
#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/Files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 21;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "converter_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string readList(const char* path) {
  std::optional<std::string> text = foundation::readFile(path);
  if (!text) fail(std::string("cannot read ") + path);
  return *text;
}

// Runs a command with its standard output and error thrown away; fails unless it ends with 0.
void run(const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("failed: " + arguments.front());
  }
}

size_t readAndSplit(const char* path) {
  const std::string text = readList(path);
  size_t lines = 0;
  brenvik::enumerateLines(text, [&](std::string_view) { ++lines; });
  return lines;
}

size_t parse(const char* path, bool withJSON) {
  const std::string text = readList(path);
  std::ostringstream refusals;
  size_t bytes = 0;
  brenvik::ELRulesJSONStream json(false, [&](std::string_view piece) {
    bytes += piece.size();
    return foundation::Result<void>();
  });
  const brenvik::ELListStatistics statistics =
      brenvik::ELListParser::parseListEach(text, 0, {}, refusals, [&](brenvik::ELBlockerEntry&& entry) {
        if (withJSON && !json.add(entry)) fail("JSON");
      });
  if (withJSON && !json.finish()) fail("JSON");
  return statistics.linesRead;
}

// A step to time, and what to do untimed before it.
struct Step {
  std::function<void()> timed;
  std::function<void()> before = [] {};
};

// Median wall times, in seconds, of steps taken in turn round after round, so that a noisy moment
// reaches each alike.
std::vector<double> medians(const std::vector<Step>& steps) {
  std::vector<std::vector<double>> times(steps.size());
  for (int round = 0; round < kRounds; ++round) {
    for (size_t m = 0; m < steps.size(); ++m) {
      steps[m].before();
      const Clock::time_point start = Clock::now();
      steps[m].timed();
      times[m].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  std::vector<double> result;
  for (std::vector<double>& each : times) {
    std::sort(each.begin(), each.end());
    result.push_back(each[each.size() / 2]);
  }
  return result;
}

// The rules go to a new file each round (the last one removed untimed) and, apart, over the file
// the last round wrote, whose replacement makes the kernel finish writing and dropping its pages.
void measure(const char* name, const char* path, const fs::path& output, const fs::path& replaced) {
  const size_t lines = readAndSplit(path);
  const std::string converter = foundation::besideExecutable(BRENVIK_CONVERT).string();
  const std::vector<double> process = medians({
      {[&] { run({"wc", "-l", path}); }},
      {[&] { run({converter, "-o", output.string(), path}); }, [&] { fs::remove(output); }},
      {[&] { run({converter, "-o", replaced.string(), path}); }},
  });
  const std::vector<double> inProcess = medians({
      {[&] { readAndSplit(path); }},
      {[&] { parse(path, false); }},
      {[&] { parse(path, true); }},
  });
  auto report = [&](const char* what, double seconds, double baseline, const char* goal) {
    std::printf("%-11s %-26s %8zu lines %9.2f ms %12.0f lines/s  %6.2fx baseline%s\n", name, what, lines,
                seconds * 1e3, lines / seconds, seconds / baseline, goal);
  };
  report("wc -l (baseline)", process[0], process[0], "");
  report("brenvik-convert process", process[1], process[0], " (goals: 1M lines/s, <= 5x)");
  report("... replacing its output", process[2], process[0], " (goals: 1M lines/s, <= 5x)");
  report("read+split (baseline)", inProcess[0], inProcess[0], "");
  report("parseList", inProcess[1], inProcess[0], "");
  report("parseList+JSON", inProcess[2], inProcess[0], "");
}

}  // namespace

int main() {
  const std::string stem = "converter-bench-" + std::to_string(::getpid());
  const fs::path output = fs::temp_directory_path() / (stem + ".json");
  const fs::path replaced = fs::temp_directory_path() / (stem + "-replaced.json");
  measure("EasyList", BRENVIK_EASYLIST, output, replaced);
  measure("EasyPrivacy", BRENVIK_EASYPRIVACY, output, replaced);
  fs::remove(output);
  fs::remove(replaced);
  std::printf("(medians of %d rounds)\n", kRounds);
  return 0;
}
