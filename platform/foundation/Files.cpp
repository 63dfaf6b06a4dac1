#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace foundation {
namespace fs = std::filesystem;
namespace {

// A name beside `path` that no other writer in this or another process picks at the same time.
fs::path temporarySibling(const fs::path& path) {
  static std::atomic<unsigned long> counter{0};
  std::string name = "." + path.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1));
  return path.parent_path() / name;
}

bool writeAll(int fd, std::string_view bytes) {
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

bool writeThrough(const fs::path& path, int flags, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) return false;
  bool written = writeAll(fd, bytes);
  bool closed = ::close(fd) == 0;
  return written && closed;
}

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes) {
  fs::path temp = temporarySibling(path);
  // Like the platform's atomic write, this survives a crash of the process but does not fsync.
  bool ok = writeThrough(temp, O_EXCL, bytes) && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool writeFile(const fs::path& path, std::string_view bytes) { return writeThrough(path, O_TRUNC, bytes); }

std::optional<std::string> readFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return contents;
}

bool fileExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool createDirectory(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return fs::is_directory(path, error);
}

bool removeItem(const fs::path& path) {
  std::error_code error;
  auto removed = fs::remove_all(path, error);
  return !error && removed > 0;
}

std::optional<std::vector<std::string>> subpathsOfDirectory(const fs::path& directory) {
  std::error_code error;
  if (!fs::is_directory(directory, error)) return std::nullopt;
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, error);
  if (error) return std::nullopt;
  std::vector<std::string> subpaths;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) return std::nullopt;
    subpaths.push_back(it->path().lexically_relative(directory).generic_string());
  }
  if (error) return std::nullopt;
  std::sort(subpaths.begin(), subpaths.end());
  return subpaths;
}

bool copyItem(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::exists(from, error)) return false;
  fs::path temp = temporarySibling(to);
  fs::copy(from, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (!error && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  fs::remove_all(temp, error);
  return false;
}

}  // namespace foundation
