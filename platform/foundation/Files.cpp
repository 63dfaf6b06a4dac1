#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/internal/WriteAll.h"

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

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, mode_t permissions) {
  std::unique_ptr<AtomicFileWriter> writer = AtomicFileWriter::create(path, permissions);
  if (!writer) return false;
  writer->write(bytes);
  return writer->commit();
}

bool writeFile(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool written = internal::writeAll(fd, bytes);
  bool closed = ::close(fd) == 0;
  return written && closed;
}

std::optional<std::string> readFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string contents;
  if (struct stat status; ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    contents.reserve(static_cast<size_t>(status.st_size));
  }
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
