// Measures the rule merge of one blocker kind holding 150,000 generated rules against copying the
// same bytes with cp, its peak memory against the output's size, and the install of the shipped
// rule archive against unzip of the same entries.
//
//   rebuild_bench                      prints the figures
//   rebuild_bench --peak DEVICE KIND   (internal) one rebuild, printing its peak memory growth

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
#include "platform/mmkv/MMKV.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTotalRules = 150000;
constexpr int kRuns = 7;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double megabytes(double bytes) { return bytes / (1024 * 1024); }

// The median wall time of `runs` calls, each after `prepare`.
double medianMilliseconds(const std::function<void()>& work, const std::function<void()>& prepare = nullptr) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    if (prepare) prepare();
    Clock::time_point start = Clock::now();
    work();
    times.push_back(milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs a command and returns its standard output; throws when it fails.
std::string runCommand(const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("command failed: " + arguments.front());
  }
  return output;
}

long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

std::string generatedRule(int i) {
  std::string domain = "ad" + std::to_string(i) + "-network\\\\.example";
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

// Writes the kind's lists holding kTotalRules rules in all (one rule per line) and turns them on.
void writeLists(const fs::path& rules, brenvik::BlockExtenionType kind) {
  auto keys = brenvik::listKeys(kind);
  const int perList = kTotalRules / static_cast<int>(keys.size());
  int next = 0;
  for (size_t k = 0; k < keys.size(); ++k) {
    const int count = k + 1 == keys.size() ? kTotalRules - next : perList;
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
  auto device = device::Device::open(root, device::Device::ClockKind::virtualTime);
  device::Device::setCurrent(device);
  return device;
}

void benchmarkRebuild(const fs::path& root, const std::string& self, brenvik::BlockExtenionType kind,
                      const std::string& name) {
  const fs::path rules = *brenvik::rulesDirectoryURL();
  writeLists(rules, kind);
  const fs::path output = rules / brenvik::outputFileName(kind);
  if (brenvik::rebuildBlockerRules(kind)) throw std::runtime_error("rebuild failed");
  const double outputBytes = static_cast<double>(fs::file_size(output));

  const double rebuild = medianMilliseconds([kind] { brenvik::rebuildBlockerRules(kind); });
  // The rebuild replaces its previous output; so does the first baseline, cp over the previous
  // copy. The second writes a new file each time, which spares the file system's flush of the
  // replaced file's data.
  const fs::path copy = root / "copy.json";
  const auto copyOutput = [&] { runCommand({"cp", output.string(), copy.string()}); };
  const double cpOver = medianMilliseconds(copyOutput);
  const double cpNew = medianMilliseconds(copyOutput, [&] { fs::remove(copy); });
  const double peakBytes =
      std::stod(runCommand({self, "--peak", root.string() + "/device", std::to_string(static_cast<int>(kind))}));

  std::printf("rebuild %-10s %d rules in %zu list(s), output %.1f MB\n", name.c_str(), kTotalRules,
              brenvik::listKeys(kind).size(), megabytes(outputBytes));
  std::printf("  time   %8.1f ms   cp over the previous copy %6.1f ms   ratio %.2f (aim <= 3)\n", rebuild,
              cpOver, rebuild / cpOver);
  std::printf("                     cp to a new file          %6.1f ms   ratio %.2f\n", cpNew, rebuild / cpNew);
  std::printf("  memory %8.1f MB peak growth over %.1f MB output   ratio %.2f (aim <= 2)\n",
              megabytes(peakBytes), megabytes(outputBytes), peakBytes / outputBytes);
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
    zip_int64_t index = zip_file_add(archive, ("BlockRules/" + name).c_str(), source, 0);
    if (index < 0 || zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_encryption(archive, index, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
      throw std::runtime_error("cannot add " + name);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write the baseline archive");
}

void benchmarkInstall(const fs::path& root) {
  const fs::path container = *device::Device::current().appGroupContainerPath(brenvik::kAppGroupIdentifier);
  const fs::path rules = container / "BlockRules";
  const fs::path archive = *foundation::Bundle::main().pathForResource("BlockRules", "zip");
  const double install = medianMilliseconds([&] { brenvik::unpackRuleArchive(container); },
                                            [&] { foundation::removeItem(rules); });
  // The same without storing the counts, each of which rewrites the settings store's file.
  const std::string password = brenvik::ruleArchivePassword();
  const double unpackAndCount = medianMilliseconds(
      [&] {
        brenvik::unzipRuleArchive(archive, container, password, nullptr);
        const std::vector<std::string> names = foundation::subpathsOfDirectory(rules).value();
        for (const std::string& name : names) {
          if (std::optional<brenvik::MappedFile> file = brenvik::MappedFile::open(rules / name)) {
            brenvik::scanJsonArray(file->bytes());
          }
        }
      },
      [&] { foundation::removeItem(rules); });
  const uintmax_t unpackedBytes = [&] {
    uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(rules)) {
      if (entry.is_regular_file()) total += entry.file_size();
    }
    return total;
  }();

  const fs::path baseline = root / "baseline.zip";
  writeUnzipBaseline(rules, baseline, password);
  const fs::path out = root / "unzipped";
  const double unzip = medianMilliseconds(
      [&] { runCommand({"unzip", "-q", "-o", "-P", password, baseline.string(), "-d", out.string()}); },
      [&] { fs::remove_all(out); });

  std::printf("install of the shipped archive, %.1f MB packed, %.1f MB unpacked (with the rule counts)\n",
              megabytes(fs::file_size(archive)), megabytes(unpackedBytes));
  std::printf("  time   %8.1f ms   unzip of the same entries %6.1f ms   ratio %.2f (aim <= 1.5)\n", install,
              unzip, install / unzip);
  std::printf("  without storing the %zu counts %6.1f ms   ratio %.2f\n",
              foundation::subpathsOfDirectory(rules).value().size(), unpackAndCount, unpackAndCount / unzip);
}

int measurePeak(const fs::path& deviceRoot, int kind) {
  auto device = openDevice(deviceRoot);
  brenvik::UD::store();  // opened before measuring: the store is not part of the merge
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusKilobytes("VmRSS");
  brenvik::rebuildBlockerRules(static_cast<brenvik::BlockExtenionType>(kind));
  const long peak = statusKilobytes("VmHWM");
  std::printf("%ld\n", (peak - before) * 1024);
  device->dispatch().shutdown();
  device::Device::setCurrent(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") return measurePeak(argv[2], std::stoi(argv[3]));

  std::string pattern = (fs::temp_directory_path() / "rebuild-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  int status = 0;
  try {
    auto device = openDevice(root / "device");
    foundation::Bundle::setMain(BRENVIK_APP_DIR);
    benchmarkInstall(root);
    benchmarkRebuild(root, fs::read_symlink("/proc/self/exe").string(), brenvik::BlockExtenionType::ads, "ads");
    benchmarkRebuild(root, fs::read_symlink("/proc/self/exe").string(), brenvik::BlockExtenionType::annoyances,
                     "annoyances");
    device->dispatch().shutdown();
    device::Device::setCurrent(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rebuild_bench: %s\n", error.what());
    status = 1;
  }
  fs::remove_all(root);
  return status;
}
