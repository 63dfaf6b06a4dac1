#include "platform/simulator/DeviceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace simulator {
namespace fs = std::filesystem;
namespace {

constexpr off_t kStartOverBytes = 1 << 20;
// The distinct lines a run remembers; past that it writes its counts and starts counting afresh.
constexpr size_t kRememberedLines = 4096;
constexpr std::string_view kMark = "==== ";
constexpr std::string_view kLaunch = "launch";
constexpr size_t kStampWidth = 23;  // "2026-12-13 22:48:51.647"

fs::path logFile(const fs::path& root) { return root / "Logs" / "device.log"; }
fs::path earlierLogFile(const fs::path& root) { return root / "Logs" / "device.log.1"; }

// The log file open for appending, or -1; never through a link, never anything but a regular file
// (non-blocking, so that a pipe in its place fails at once).
int openLog(const fs::path& file, off_t& size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  size = status.st_size;
  return fd;
}

// Appends the text in one write, starting the file over first when it has grown too long. Plain
// system calls, since the app's objects still log while the process ends and the platform's
// file-system layer may be gone by then.
void append(const fs::path& root, std::string_view text) {
  const fs::path file = logFile(root);
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  off_t size = 0;
  int fd = openLog(file, size);
  if (fd < 0) return;
  if (size > kStartOverBytes && ::rename(file.c_str(), earlierLogFile(root).c_str()) == 0) {
    ::close(fd);
    fd = openLog(file, size);
    if (fd < 0) return;
  }
  for (std::string_view left = text; !left.empty();) {
    const ssize_t written = ::write(fd, left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    left.remove_prefix(static_cast<size_t>(written));
  }
  ::close(fd);
}

using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// "2026-12-13 22:48:51.647", in UTC.
std::string stamp(TimePoint time) {
  const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(milliseconds);
  const std::time_t whole = seconds.count();
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%F %T", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>((milliseconds - seconds).count()));
  return text;
}

// The entry as lines of the file: its time, then the text, further lines indented.
std::string entry(TimePoint time, std::string_view text) {
  std::string out = stamp(time) + "  ";
  for (char c : text) {
    out += c;
    if (c == '\n') out.append(kStampWidth + 2, ' ');
  }
  return out + "\n";
}

}  // namespace

// One process's lines, with what it has written in this run. Lines come one at a time through
// foundation::logLine's sink; end() comes from the run's owner.
class DeviceLogWriter {
 public:
  DeviceLogWriter(const device::Device& device, bool alsoToStandardError, std::string name)
      : root_(device.root()), clock_(&device.clock()), toStandardError_(alsoToStandardError), name_(std::move(name)) {
    if (name_ == kLaunch) mark(now());
  }

  void add(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (toStandardError_) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
      std::fflush(stderr);
    }
    const TimePoint time = now();
    if (clock_) {
      std::string key(line);
      if (seen_.size() == kRememberedLines && !seen_.contains(key)) writeCountsLocked(time);
      auto [found, first] = seen_.try_emplace(std::move(key), Seen{seen_.size(), 1, time});
      if (!first) {
        ++found->second.count;
        found->second.last = time;
        return;
      }
    }
    if (!marked_) mark(time);
    append(root_, entry(time, line));
  }

  void end() {
    std::lock_guard lock(mutex_);
    if (!clock_) return;
    const TimePoint time = now();
    writeCountsLocked(time);
    ahead_ = time - std::chrono::system_clock::now();
    clock_ = nullptr;
  }

 private:
  struct Seen {
    size_t order;
    size_t count;
    TimePoint last;
  };

  TimePoint now() const {
    if (clock_) return clock_->now();
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) + ahead_;
  }

  void mark(TimePoint time) {
    marked_ = true;
    append(root_, std::string(kMark) + stamp(time) + "  " + name_ + "\n");
  }

  // requires mutex_
  void writeCountsLocked(TimePoint time) {
    std::vector<std::pair<const std::string*, const Seen*>> repeated;
    for (const auto& [line, seen] : seen_) {
      if (seen.count > 1) repeated.emplace_back(&line, &seen);
    }
    std::sort(repeated.begin(), repeated.end(), [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    const std::string run = name_ == kLaunch ? "launch" : "run";
    std::string text;
    for (const auto& [line, seen] : repeated) {
      text += entry(time, "(" + std::to_string(seen->count) + " times in this " + run + ", the last at " +
                              stamp(seen->last) + ") " + *line);
    }
    if (!text.empty()) append(root_, text);
    seen_.clear();
  }

  std::mutex mutex_;
  const fs::path root_;
  const device::Clock* clock_;                    // guarded by mutex_; none once the run ended
  std::chrono::nanoseconds ahead_{};              // guarded by mutex_
  const bool toStandardError_;
  const std::string name_;
  bool marked_ = false;                           // guarded by mutex_
  std::unordered_map<std::string, Seen> seen_;    // guarded by mutex_
};

void DeviceLogRun::end() {
  if (writer_) writer_->end();
}

DeviceLogRun sendLogToDevice(const device::Device& device, bool alsoToStandardError, const std::string& name) {
  auto writer = std::make_shared<DeviceLogWriter>(device, alsoToStandardError, name);
  foundation::setLogSink([writer](std::string_view line) { writer->add(line); });
  return DeviceLogRun(writer);
}

std::string deviceLog(const device::Device& device, LogPart part) {
  std::string text;
  for (const fs::path& file : {earlierLogFile(device.root()), logFile(device.root())}) {
    if (foundation::Result<std::string> read = foundation::readStoredFile(file)) text += read.value();
  }
  if (part == LogPart::all) return text;
  // From the last launch's mark to the next mark.
  const std::string launchMarkEnd = "  " + std::string(kLaunch);
  size_t launch = std::string::npos;
  size_t next = std::string::npos;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    if (line.starts_with(kMark)) {
      if (line.ends_with(launchMarkEnd)) {
        launch = at;
        next = std::string::npos;
      } else if (launch != std::string::npos && next == std::string::npos) {
        next = at;
      }
    }
    at = end + 1;
  }
  return launch == std::string::npos ? "" : text.substr(launch, next == std::string::npos ? next : next - launch);
}

}  // namespace simulator
