#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/Error.h"

namespace device {

// A device is used by one process at a time: whoever holds the lock on its data root (the file
// "device.lock" there, which names the holder's process id). A process that starts another on the
// same device hands its lock down with shareWithChildren(); the child's acquire() then finds it
// held already.
//
//   auto lock = device::DeviceLock::acquire(root, std::chrono::seconds(30));
//   if (!lock) fail(lock.error().localizedDescription);   // "device busy"
class DeviceLock {
 public:
  // Called once when a wait for the lock begins, with the holder's process id when the lock file
  // names one.
  using Waiting = std::function<void(std::optional<pid_t> holder)>;

  // Takes the lock, waiting up to `timeout` while another process holds it, and tells `waiting`
  // (when given) that it waits. Errors: the device stayed busy (kDeviceBusy), or the lock file
  // cannot be opened.
  static foundation::Result<std::unique_ptr<DeviceLock>> acquire(const std::filesystem::path& root,
                                                                 std::chrono::milliseconds timeout,
                                                                 const Waiting& waiting = nullptr);

  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock();

  // Lets processes started from now on share the lock (through their environment).
  void shareWithChildren();

 private:
  explicit DeviceLock(int fd) : fd_(fd) {}

  int fd_;
};

inline constexpr const char* kDeviceErrorDomain = "BrenvikDeviceErrorDomain";
inline constexpr long kDeviceBusy = 1;

// How long a process waits for a busy device unless told ("--lock-timeout SECONDS").
inline constexpr std::chrono::milliseconds kDefaultLockTimeout = std::chrono::seconds(30);

// Seconds from the command line, 0 to 3600 with a fraction allowed; nothing for other text.
std::optional<std::chrono::milliseconds> parseLockTimeout(std::string_view seconds);

}  // namespace device
