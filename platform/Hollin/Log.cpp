/*
 * Builds a line from the time, the caller's place and the message, then hands it to
 * foundation::logLine and, when there is a current device, appends it to that device's debug.log.
 * The text is finished before the mutex is taken, and both writes happen under it, so the two
 * outputs receive lines in the same order. When the file cannot be opened, only the copy in the
 * file is lost.
 */
#include "platform/Hollin/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/device/Device.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace hollin {
namespace fs = std::filesystem;
namespace {

std::mutex logMutex;

// Formats the device clock's time in UTC, or "-" without a device. 1904281689250 ms splits into
// 1904281689 s and 250 ms and reads "2030-05-06 07:08:09.250". Rounding down keeps the
// milliseconds between 0 and 999 for times before 1970 too.
std::string timestamp(const device::Device* device) {
  if (device == nullptr) return "-";
  auto sinceEpoch = std::chrono::floor<std::chrono::milliseconds>(device->clock().now().time_since_epoch());
  auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  std::time_t seconds = wholeSeconds.count();
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  size_t length = std::strftime(text, sizeof text, "%F %T", &utc);
  // The date and time take 19 characters, so the milliseconds are written from offset 19, over the
  // terminating null.
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>((sinceEpoch - wholeSeconds).count()));
  return text;
}

std::string_view baseName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "bool ns::Store::replace(const json&)" as "Store::replace"; a plain name stays as it is. An
// anonymous namespace reads "{anonymous}" from either compiler (clang says "(anonymous namespace)").
std::string shortMethodName(std::string_view compilersName) {
  std::string spelled(compilersName);
  constexpr std::string_view clangAnonymous = "(anonymous namespace)";
  // This must precede the cut at the first '(': "void ns::(anonymous namespace)::helper(int)"
  // would otherwise end as "void ns::".
  for (size_t at; (at = spelled.find(clangAnonymous)) != std::string::npos;) {
    spelled.replace(at, clangAnonymous.size(), "{anonymous}");
  }
  std::string_view method = spelled;
  method = method.substr(0, method.find('('));
  // With the parameters gone, the last space ends the return type and words such as "virtual".
  size_t space = method.rfind(' ');
  if (space != std::string_view::npos) method.remove_prefix(space + 1);
  size_t last = method.rfind("::");
  if (last != std::string_view::npos && last > 0) {
    // Keeps the last two parts of the name. In "ns::Store::replace" the separators are at 2 and 9,
    // so four characters go and "Store::replace" stays. The test for last > 0 keeps last - 1 from
    // wrapping round.
    size_t previous = method.rfind("::", last - 1);
    if (previous != std::string_view::npos) method.remove_prefix(previous + 2);
  }
  return std::string(method);
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
}

// One write of the whole line to a file opened for appending, so lines never interleave.
void appendToFile(const fs::path& path, std::string_view line) {
  foundation::FileSystem& files = foundation::FileSystem::current();
  // Failures here return silently. LLog holds logMutex during this call, so logging from here
  // would lock the same mutex twice on one thread.
  if (!foundation::createDirectory(path.parent_path())) return;
  foundation::Result<int> fd = files.openForWriting(path, O_APPEND | O_CREAT, 0644);
  if (!fd) return;
  (void)files.write(fd.value(), line);
  ::close(fd.value());
}

}  // namespace

void LLog(std::string_view message, std::string_view file, std::string_view method, unsigned line) {
  // The shared pointer keeps this device alive until the line is written, even if another becomes
  // current meanwhile; the time and the file then belong to the same device.
  std::shared_ptr<device::Device> device = device::Device::currentIfAny();
  std::string text = timestamp(device.get());
  text += ' ';
  appendEscaped(text, baseName(file));
  text += ':';
  text += std::to_string(line);
  text += ' ';
  appendEscaped(text, shortMethodName(method));
  text += ' ';
  appendEscaped(text, message);

  std::lock_guard lock(logMutex);
  foundation::logLine(text);
  if (device != nullptr) appendToFile(device->libraryPath() / "Logs" / "debug.log", text + '\n');
}

}  // namespace hollin
