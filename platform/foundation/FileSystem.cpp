/*
 * Makes changes to files through direct system calls and turns a failure into an Error that
 * carries the errno value and what was being attempted. Callers get the layer from current() and
 * call its virtual methods, so a substitute set with setCurrent sees each change made that way.
 * The methods keep no state of their own; the replacement pointer is the one thing shared between
 * threads.
 */
#include "platform/foundation/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace foundation {
namespace fs = std::filesystem;
namespace {

// Not owned. The atomic covers the pointer alone: a thread that has already called current() goes
// on with the layer it got.
std::atomic<FileSystem*> replacement{nullptr};

std::string quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Anything but 0 counts as failure, so this does not suit calls that return a descriptor or a
// count.
Result<void> check(int status, std::string_view context) {
  if (status == 0) return {};
  return posixError(context, errno);
}

}  // namespace

FileSystem& FileSystem::current() {
  static FileSystem real;
  FileSystem* layer = replacement.load();
  return layer ? *layer : real;
}

void FileSystem::setCurrent(FileSystem* layer) { replacement.store(layer); }

Result<int> FileSystem::openForWriting(const fs::path& path, int flags, mode_t mode) {
  // Non-blocking, so that a pipe without a reader fails at once instead of hanging the open.
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return posixError("open " + quote(path), errno);
  struct stat status;
  // Asks the open descriptor, not the path, so what is checked is what will be written even if the
  // path changes meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return posixError("open " + quote(path) + " (not a regular file)", EINVAL);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

Result<void> FileSystem::write(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return posixError("write", errno);
    }
    // Drops what the system took: if 4 of 10 bytes were written, the next round offers the other
    // 6. After an error the bytes already written stay in the file.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Result<void> FileSystem::rename(const fs::path& from, const fs::path& to) {
  return check(::rename(from.c_str(), to.c_str()), "rename " + quote(from) + " to " + quote(to));
}

Result<void> FileSystem::exchange(const fs::path& first, const fs::path& second) {
  return check(::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE),
               "exchange " + quote(first) + " and " + quote(second));
}

Result<void> FileSystem::link(const fs::path& existing, const fs::path& created) {
  return check(::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, created.c_str(), 0),
               "link " + quote(existing) + " as " + quote(created));
}

Result<void> FileSystem::remove(const fs::path& path) {
  struct stat status;
  // lstat describes a link itself, so a link to a directory goes to unlink; rmdir would refuse it.
  if (::lstat(path.c_str(), &status) != 0) return posixError("remove " + quote(path), errno);
  const int removed = S_ISDIR(status.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
  return check(removed, "remove " + quote(path));
}

Result<void> FileSystem::makeDirectory(const fs::path& path) {
  // The umask may narrow the mode, and an existing path is an error here, which createDirectory in
  // Files.cpp allows for.
  return check(::mkdir(path.c_str(), 0755), "create directory " + quote(path));
}

}  // namespace foundation
