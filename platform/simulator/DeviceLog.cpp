#include "platform/simulator/DeviceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "platform/device/Device.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace simulator {
namespace fs = std::filesystem;
namespace {

constexpr off_t kStartOverBytes = 1 << 20;

fs::path logFile(const fs::path& root) { return root / "Logs" / "device.log"; }
fs::path earlierLogFile(const fs::path& root) { return root / "Logs" / "device.log.1"; }

// Appends the line in one write, starting the file over first when it has grown too long.
void appendLine(const fs::path& root, std::string_view line) {
  foundation::FileSystem& files = foundation::FileSystem::current();
  if (!foundation::createDirectory(logFile(root).parent_path())) return;
  foundation::Result<int> fd = files.openForWriting(logFile(root), O_APPEND | O_CREAT, 0644);
  if (!fd) return;
  struct stat status {};
  if (::fstat(fd.value(), &status) == 0 && status.st_size > kStartOverBytes &&
      files.rename(logFile(root), earlierLogFile(root))) {
    ::close(fd.value());
    fd = files.openForWriting(logFile(root), O_APPEND | O_CREAT, 0644);
    if (!fd) return;
  }
  std::string text(line);
  text.push_back('\n');
  static_cast<void>(files.write(fd.value(), text));
  ::close(fd.value());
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
