#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace foundation::internal {

// Writes every byte to `fd`, going on after interrupted and partial writes.
inline bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace foundation::internal
