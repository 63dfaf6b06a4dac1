// Measures the rule merge of a blocker kind holding 10,000, 50,000 and 150,000 generated rules
// against a copy of the same bytes in this process with the same durability (read, write into a
// temporary file, fsync, rename over the previous copy), its peak memory against the output's
// size, and the install of the shipped rule archive against unzip of the same entries. Times are
// medians of rounds that take each measurement in turn.
//
//   rebuild_bench                      prints the figures
//   rebuild_bench --peak DEVICE KIND   (internal) one rebuild, printing its peak memory growth

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Brenvik/RulesData.h"
#include "Brenvik/Util/ArchivePassword.h"
#include "Brenvik/Util/BlockExtenionType.h"
#include "Brenvik/Util/JsonArrayScanner.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/MappedFile.h"
#include "Brenvik/Util/RuleArchive.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/mmkv/MMKV.h"

// Times the app's own merge and install against plain counterparts, all inside one throwaway
// directory that main creates and removes. The install goes first, since its rounds delete and
// recreate the BlockRules folder; then each rule count is written out and rebuilt for two kinds on
// the same device. Timed steps go through timeInTurn, whose sorted samples give the medians and
// quartiles printed. Peak memory comes from a second process of this same program, started on the
// same device directory, so that memory used by earlier rounds does not count.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuleCounts[] = {10000, 50000, 150000};
// Odd, so the median is a real sample: of 21 sorted times, index 10 has ten on either side.
constexpr int kRuns = 21;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double megabytes(double bytes) { return bytes / (1024 * 1024); }

struct Timing {
  std::vector<double> milliseconds;  // sorted

  double median() const { return milliseconds[milliseconds.size() / 2]; }
  // Takes 1 or 3: with 21 samples these give indexes 5 and 15. A value of 4 would index one past
  // the end.
  double quartile(int which) const { return milliseconds[milliseconds.size() * which / 4]; }
};

// `kRuns` rounds, each timing every one of `works` in turn after its `prepare` (when given).
std::vector<Timing> timeInTurn(const std::vector<std::function<void()>>& works,
                               const std::vector<std::function<void()>>& prepares = {}) {
  // Samples stay in the order of `works`, so callers pick their results by position.
  std::vector<Timing> timings(works.size());
  for (int run = 0; run < kRuns; ++run) {
    for (size_t w = 0; w < works.size(); ++w) {
      // Runs before the clock starts, so clean-up costs nothing in the figures. `prepares` may be
      // shorter than `works` or hold empty functions; such works simply run unprepared.
      if (w < prepares.size() && prepares[w]) prepares[w]();
      const Clock::time_point start = Clock::now();
      works[w]();
      timings[w].milliseconds.push_back(milliseconds(Clock::now() - start));
    }
  }
  // median() and quartile() index straight into the samples, so they hold only after this sort.
  for (Timing& timing : timings) std::sort(timing.milliseconds.begin(), timing.milliseconds.end());
  return timings;
}

// "12.3 ms (middle half 11.9-13.0)".
std::string described(const Timing& timing) {
  char text[96];
  std::snprintf(text, sizeof text, "%7.1f ms (middle half %.1f-%.1f)", timing.median(), timing.quartile(1),
                timing.quartile(3));
  return text;
}

// The baseline of a rebuild: the output's bytes copied over the previous copy as durably as the
// rebuild writes them.
void durableCopy(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = foundation::readFile(from);
  // Beside the target, so the rename stays within one file system and replaces the old copy in a
  // single step.
  const fs::path temporary = to.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The order matters: the data is flushed before the rename gives it the final name. A short
  // write counts as a failure, and the checks stop at the first one, so a half-written file never
  // replaces the copy.
  if (!bytes || fd < 0 || ::write(fd, bytes->data(), bytes->size()) != static_cast<ssize_t>(bytes->size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), to.c_str()) != 0) {
    throw std::runtime_error("cannot copy " + from.string());
  }
}

// Runs a command and returns its standard output; throws when it fails.
std::string runCommand(const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes into the pipe; the child's error messages still reach this program's
  // own standard error.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks the name up in PATH when it has no slash, which is how plain "unzip" is found.
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end before reading: while it stayed open, read would never
  // report the end of the output.
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  // Drains the pipe before waiting, because a child that filled it would block and never exit.
  // When the spawn failed the loop is skipped.
  for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  // The spawn result is tested first, so waitpid is not called with the initial pid of 0, which
  // would wait for some other child of the process group.
  if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("command failed: " + arguments.front());
  }
  return output;
}

// Finds a line such as "VmRSS:    1234 kB" and returns 1234: stol skips the blanks and stops at
// the unit. A field that is absent gives 0.
long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

std::string generatedRule(int i) {
  // The four backslashes become two in the file, which JSON reads as one, so the filter's regular
  // expression matches a literal dot.
  std::string domain = "ad" + std::to_string(i) + "-network\\\\.example";
  // Four shapes in turn, each with `i` in its text so that no two rules are alike: 4 gives a
  // third-party domain block, 5 blocks "/banner5/", 6 hides ".ad-slot-6" and 7 blocks cookies for
  // "track7.gif".
  switch (i % 4) {
    case 0:
      return R"({"trigger":{"url-filter":"^https?://([^/]+\\.)?)" + domain + R"([:/]","load-type":["third-party"]},"action":{"type":"block"}})";
    case 1:
      return R"({"trigger":{"url-filter":"/banner)" + std::to_string(i) +
             R"(/","resource-type":["image","script"]},"action":{"type":"block"}})";
    case 2:
      return R"({"trigger":{"url-filter":".*","if-domain":["*site)" + std::to_string(i) +
             R"(.example"]},"action":{"type":"css-display-none","selector":".ad-slot-)" + std::to_string(i) + R"("}})";
    default:
      return R"({"trigger":{"url-filter":"track)" + std::to_string(i) + R"([.]gif"},"action":{"type":"block-cookies"}})";
  }
}

// Writes the kind's lists holding `total` rules in all (one rule per line) and turns them on.
void writeLists(const fs::path& rules, brenvik::BlockExtenionType kind, int total) {
  auto keys = brenvik::listKeys(kind);
  const int perList = total / static_cast<int>(keys.size());
  int next = 0;
  for (size_t k = 0; k < keys.size(); ++k) {
    // The last list takes what the division leaves over: 10,000 rules in three lists would be
    // 3,333, 3,333 and 3,334. `next` runs on across the lists, so no rule number repeats.
    const int count = k + 1 == keys.size() ? total - next : perList;
    std::string text = "[\n";
    for (int i = 0; i < count; ++i, ++next) text += (i ? ",\n" : "") + generatedRule(next);
    text += "\n]\n";
    if (!foundation::writeFileAtomically(rules / brenvik::listFileName(keys[k]), text)) {
      throw std::runtime_error("cannot write a list");
    }
    brenvik::UD::store()->setBool(true, std::string(keys[k]));
  }
}

std::shared_ptr<device::Device> openDevice(const fs::path& root) {
  // Making the device current is what lets later code reach it through Device::current(), as
  // benchmarkInstall does.
  auto device = device::Device::open(root, device::Device::ClockKind::virtualTime);
  device::Device::setCurrent(device);
  return device;
}

void benchmarkRebuild(const fs::path& root, const std::string& self, brenvik::BlockExtenionType kind,
                      const std::string& name, int total) {
  const fs::path rules = *brenvik::rulesDirectoryURL();
  writeLists(rules, kind, total);
  const fs::path output = rules / brenvik::outputFileName(kind);
  // A truthy result means failure. This untimed run also creates the output, so its size can be
  // read and the timed rebuilds replace an existing file.
  if (brenvik::rebuildBlockerRules(kind)) throw std::runtime_error("rebuild failed");
  const double outputBytes = static_cast<double>(fs::file_size(output));

  const fs::path copy = root / "copy.json";
  durableCopy(output, copy);  // both replace a previous file
  const std::vector<Timing> timings = timeInTurn({[kind] { brenvik::rebuildBlockerRules(kind); },
                                                  [&] { durableCopy(output, copy); }});
  // The child opens the device directory that main opened, and the kind travels as its integer
  // value. Its whole output is one number of bytes.
  const double peakBytes =
      std::stod(runCommand({self, "--peak", root.string() + "/device", std::to_string(static_cast<int>(kind))}));

  std::printf("rebuild %-10s %6d rules in %zu list(s), output %4.1f MB\n", name.c_str(), total,
              brenvik::listKeys(kind).size(), megabytes(outputBytes));
  std::printf("  time   %s   copy %s   ratio %.2f (goal <= 2)\n", described(timings[0]).c_str(),
              described(timings[1]).c_str(), timings[0].median() / timings[1].median());
  std::printf("  memory %7.1f MB peak growth over %.1f MB output   ratio %.2f (goal <= 1.2)\n", megabytes(peakBytes),
              megabytes(outputBytes), peakBytes / outputBytes);
}

// The archive's entries again, with traditional zip encryption, which unzip can read.
void writeUnzipBaseline(const fs::path& unpacked, const fs::path& archivePath, const std::string& password) {
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create the baseline archive");
  const std::vector<std::string> names = foundation::subpathsOfDirectory(unpacked).value();
  for (const std::string& name : names) {
    if (fs::is_directory(unpacked / name)) continue;
    zip_source_t* source = zip_source_file(archive, (unpacked / name).c_str(), 0, -1);
    // The prefix makes unzip recreate the same BlockRules folder. Once added, the source belongs
    // to the archive.
    zip_int64_t index = zip_file_add(archive, ("BlockRules/" + name).c_str(), source, 0);
    if (index < 0 || zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_encryption(archive, index, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
      throw std::runtime_error("cannot add " + name);
    }
  }
  // libzip reads, compresses and encrypts the files here, so they must stay in place until this
  // call returns.
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write the baseline archive");
}

void benchmarkInstall(const fs::path& root) {
  const fs::path container = *device::Device::current().appGroupContainerPath(brenvik::kAppGroupIdentifier);
  const fs::path rules = container / "BlockRules";
  const fs::path archive = *foundation::Bundle::main().pathForResource("BlockRules", "zip");
  const std::string password = brenvik::ruleArchivePassword();
  // An untimed install first: the unpacked files give the total size and are the input of the
  // baseline archive.
  brenvik::unpackRuleArchive(container);
  const uintmax_t unpackedBytes = [&] {
    uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(rules)) {
      if (entry.is_regular_file()) total += entry.file_size();
    }
    return total;
  }();
  const size_t entries = foundation::subpathsOfDirectory(rules).value().size();
  const fs::path baseline = root / "baseline.zip";
  writeUnzipBaseline(rules, baseline, password);
  const fs::path out = root / "unzipped";

  // Used before both install variants, so each round starts with no folder to overwrite. The third
  // work runs last in a round and unpacks again, leaving the folder in place afterwards.
  const auto removeRules = [&] { foundation::removeItem(rules); };
  const std::vector<Timing> timings = timeInTurn(
      {[&] { brenvik::unpackRuleArchive(container); },
       [&] { runCommand({"unzip", "-q", "-o", "-P", password, baseline.string(), "-d", out.string()}); },
       // The same without storing the counts, each of which rewrites the settings store's file.
       [&] {
         brenvik::unzipRuleArchive(archive, container, password, nullptr);
         const std::vector<std::string> names = foundation::subpathsOfDirectory(rules).value();
         for (const std::string& name : names) {
           if (std::optional<brenvik::MappedFile> file = brenvik::MappedFile::open(rules / name)) {
             // The result is dropped; only the time the scan takes matters here.
             brenvik::scanJsonArray(file->bytes());
           }
         }
       }},
      {removeRules, [&] { fs::remove_all(out); }, removeRules});

  std::printf("install of the shipped archive, %.1f MB packed, %.1f MB unpacked (with the rule counts)\n",
              megabytes(fs::file_size(archive)), megabytes(unpackedBytes));
  std::printf("  time   %s   unzip of the same entries %s   ratio %.2f (goal <= 1.3)\n",
              described(timings[0]).c_str(), described(timings[1]).c_str(), timings[0].median() / timings[1].median());
  std::printf("  without storing the %zu counts %s   ratio %.2f\n", entries, described(timings[2]).c_str(),
              timings[2].median() / timings[1].median());
}

int measurePeak(const fs::path& deviceRoot, int kind) {
  auto device = openDevice(deviceRoot);
  brenvik::UD::store();  // opened before measuring: the store is not part of the merge
  // Writing 5 resets the kernel's peak resident size to the current one. The temporary stream
  // closes at the end of the statement, so the reset is done before the next reading.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusKilobytes("VmRSS");
  brenvik::rebuildBlockerRules(static_cast<brenvik::BlockExtenionType>(kind));
  const long peak = statusKilobytes("VmHWM");
  // The fields are in kilobytes and the parent expects bytes: 20,000 before and 32,000 at the peak
  // print 12,288,000.
  std::printf("%ld\n", (peak - before) * 1024);
  device->dispatch().shutdown();
  device::Device::setCurrent(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before a temporary directory is made, so the child works in its parent's directory and
  // leaves its removal to the parent.
  if (argc == 4 && std::string(argv[1]) == "--peak") return measurePeak(argv[2], std::stoi(argv[3]));

  std::string pattern = (fs::temp_directory_path() / "rebuild-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the path is taken from `pattern` only
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  foundation::setLogSink([](std::string_view) {});  // the install's progress lines would bury the figures
  int status = 0;
  try {
    auto device = openDevice(root / "device");
    // Must come before benchmarkInstall, which looks up the shipped archive in the main bundle.
    foundation::Bundle::setMain(BRENVIK_APP_DIR);
    benchmarkInstall(root);
    // The resolved path lets the child be started however this program was called.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const int total : kRuleCounts) {
      benchmarkRebuild(root, self, brenvik::BlockExtenionType::ads, "ads", total);
      benchmarkRebuild(root, self, brenvik::BlockExtenionType::annoyances, "annoyances", total);
    }
    std::printf("(medians of %d rounds)\n", kRuns);
    device->dispatch().shutdown();
    device::Device::setCurrent(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rebuild_bench: %s\n", error.what());
    status = 1;
  }
  // Reached after success and after a caught exception alike. By then `device` has left its scope,
  // so this function no longer holds it when its files go.
  fs::remove_all(root);
  return status;
}
