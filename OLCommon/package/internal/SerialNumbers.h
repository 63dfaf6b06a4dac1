#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace olcommon::internal {

// The envelope serial number ("olSerialNum"): the number the next envelope takes, from 1. It lives
// in a small file of its own beside the standard defaults, so that taking a number writes a few
// bytes rather than every setting, and it is on the disk before the number is handed out: a crash
// never hands one out twice. The file is read once; a number left in the defaults by an earlier
// version moves into it. Any thread.
class SerialNumbers {
 public:
  explicit SerialNumbers(std::filesystem::path file);
  SerialNumbers(const SerialNumbers&) = delete;
  SerialNumbers& operator=(const SerialNumbers&) = delete;

  // The library's, in the device's preferences.
  static SerialNumbers& sharedInstance();

  // The number for this envelope; the next one is stored.
  std::int64_t take();

 private:
  std::int64_t loaded();  // requires mutex_

  const std::filesystem::path file_;
  std::mutex mutex_;
  std::optional<std::int64_t> next_;  // guarded by mutex_
};

}  // namespace olcommon::internal
