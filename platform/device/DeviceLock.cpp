/*
 * Makes processes take turns on a data root by means of an exclusive flock on its lock file. An
 * acquiring process first tries the descriptor its parent announced in the environment; failing
 * that, it opens the file itself and polls until the lock is free or the deadline passes. The lock
 * belongs to the open file description, so it stays held until every descriptor sharing that
 * description is closed.
 */
#include "platform/device/DeviceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"

namespace device {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSharedLockVariable = "BRENVIK_DEVICE_LOCK_FD";
constexpr auto kRetryInterval = std::chrono::milliseconds(10);

// Compares device and inode numbers, so a descriptor number meant for another root, or for a lock
// file since replaced, does not match.
bool sameFile(int fd, const fs::path& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// The lock a parent process handed down, when it is this device's.
int inheritedLock(const fs::path& file) {
  const char* variable = std::getenv(kSharedLockVariable);
  if (variable == nullptr) return -1;
  int fd = -1;
  std::string_view text(variable);
  if (std::from_chars(text.data(), text.data() + text.size(), fd).ec != std::errc() || fd < 0) return -1;
  // Locking again through the parent's open file description succeeds at once, while a lock held
  // through a different description makes this fail. Close-on-exec is then set again, so
  // grandchildren inherit the lock only if this process shares it too.
  if (!sameFile(fd, file) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// The process the lock file names; nothing while it names none (a holder that has not written it
// yet, or a file from before holders wrote it).
std::optional<pid_t> holderNamedIn(const fs::path& file) {
  foundation::Result<std::string> text = foundation::readStoredFile(file);
  if (!text) return std::nullopt;
  const std::string& digits = text.value();
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // "4321" and "4321\n" give 4321; "4321x", "0" and an empty file give nothing.
  if (error != std::errc() || pid <= 0 || (end != digits.data() + digits.size() && *end != '\n')) return std::nullopt;
  return pid;
}

// Names this process in the lock file it holds. Only a waiting process reads it, to say whom it
// waits for, so a failure to write it is let be.
void nameHolder(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first, so that a shorter id leaves no digits of a longer one behind it.
  if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, pid.data(), pid.size(), 0);
}

}  // namespace

foundation::Result<std::unique_ptr<DeviceLock>> DeviceLock::acquire(const fs::path& root,
                                                                    std::chrono::milliseconds timeout,
                                                                    const Waiting& waiting) {
  const fs::path file = root / "device.lock";
  if (int fd = inheritedLock(file); fd >= 0) return std::unique_ptr<DeviceLock>(new DeviceLock(fd));
  std::error_code ignored;
  fs::create_directories(root, ignored);
  foundation::Result<int> opened = foundation::FileSystem::current().openForWriting(file, O_CREAT, 0644);
  if (!opened) return opened.error();
  const int fd = opened.value();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool toldWaiting = false;
  // The non-blocking call lets the deadline be checked between tries. With a timeout of zero there
  // is one try, and a busy lock is reported without calling `waiting`.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      foundation::Error error = foundation::posixError("lock '" + file.string() + "'", errno);
      ::close(fd);
      return error;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return foundation::Error{kDeviceErrorDomain, kDeviceBusy, "device busy"};
    }
    if (!toldWaiting && waiting) waiting(holderNamedIn(file));
    toldWaiting = true;
    std::this_thread::sleep_for(kRetryInterval);
  }
  nameHolder(fd);
  return std::unique_ptr<DeviceLock>(new DeviceLock(fd));
}

DeviceLock::~DeviceLock() { ::close(fd_); }

std::optional<std::chrono::milliseconds> parseLockTimeout(std::string_view seconds) {
  double value = -1;
  auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
  // Written as a negated range so that "nan", which from_chars accepts, is refused as well.
  if (error != std::errc() || end != seconds.data() + seconds.size() || !(value >= 0 && value <= 3600)) {
    return std::nullopt;
  }
  // "0.25" gives 250 ms; fractions of a millisecond are cut off.
  return std::chrono::milliseconds(static_cast<long long>(value * 1000));
}

// Clearing close-on-exec keeps the descriptor open under the same number in a started program,
// which finds that number in the variable.
void DeviceLock::shareWithChildren() {
  ::fcntl(fd_, F_SETFD, 0);
  ::setenv(kSharedLockVariable, std::to_string(fd_).c_str(), 1);
}

}  // namespace device
