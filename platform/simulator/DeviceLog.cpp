#include "platform/simulator/DeviceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace simulator {
namespace fs = std::filesystem;
namespace {

constexpr off_t kStartOverBytes = 1 << 20;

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

// Appends the line in one write, starting the file over first when it has grown too long. Plain
// system calls, since the app's objects still log while the process ends and the platform's
// file-system layer may be gone by then.
void appendLine(const fs::path& root, std::string_view line) {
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
  std::string text(line);
  text.push_back('\n');
  for (std::string_view left = text; !left.empty();) {
    const ssize_t written = ::write(fd, left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    left.remove_prefix(static_cast<size_t>(written));
  }
  ::close(fd);
}

}  // namespace

void sendLogToDevice(const device::Device& device, bool alsoToStandardError) {
  foundation::setLogSink([root = device.root(), alsoToStandardError](std::string_view line) {
    appendLine(root, line);
    if (!alsoToStandardError) return;
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  });
}

std::string deviceLog(const device::Device& device) {
  std::string text;
  for (const fs::path& file : {earlierLogFile(device.root()), logFile(device.root())}) {
    if (foundation::Result<std::string> part = foundation::readStoredFile(file)) text += part.value();
  }
  return text;
}

}  // namespace simulator
