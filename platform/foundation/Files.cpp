/*
 * Reads, writes, copies and removes files and whole trees. writeFile changes a file in place; the
 * atomic writers and copyItem prepare a temporary sibling and give it the final name once it is
 * complete, so the path does not show a half-written state. removeTemporaryFiles later collects
 * siblings that an interrupted process left. The readers share readAll and differ in what they
 * open: readFileOrError follows links, while readStoredFile insists on a regular file.
 */
#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/internal/TemporaryName.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

// Makes the pages under `bytes` present at once: filling a large buffer page by page takes a fault
// for each, which costs more than the copy.
void populate(std::string& bytes) {
  constexpr size_t kLarge = 256 << 10;
  if (bytes.capacity() < kLarge) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // madvise needs a start on a page boundary, and pages shared with other memory are left out, so
  // the start is rounded up and the end down. With 4096-byte pages, a buffer at 0x1010 of 0x50000
  // bytes gives 0x2000 to 0x51000.
  const auto begin = (reinterpret_cast<uintptr_t>(bytes.data()) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.capacity()) & ~(page - 1);
  // Only a hint: a kernel without it faults the pages in one by one.
  if (begin < end) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Reads an open descriptor to its end; false on a read error. A regular file is read straight into
// place; what a file grown meanwhile has beyond its size, and what other files give, in pieces.
bool readAll(int fd, std::string& contents) {
  size_t filled = 0;
  if (struct stat status; ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // The order matters: resize fills the buffer with zeros and would itself fault in each page,
    // so the memory is reserved and populated first.
    contents.reserve(static_cast<size_t>(status.st_size));
    populate(contents);
    contents.resize(static_cast<size_t>(status.st_size));
  }
  char buffer[64 * 1024];
  for (;;) {
    // At the expected size, reading goes on through the buffer to find the real end. If a file of
    // 10 bytes has grown to 12, ten are read in place and two appended. A file that reports size 0
    // is read wholly this way.
    const bool inPlace = filled < contents.size();
    const ssize_t n = inPlace ? ::read(fd, contents.data() + filled, contents.size() - filled)
                              : ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Drops the zeros that resize put beyond the bytes really read: with 7 of an expected 10,
      // the result is 7 long.
      contents.resize(filled);  // a file cut short meanwhile
      return n == 0;
    }
    if (!inPlace) contents.append(buffer, static_cast<size_t>(n));
    filled += static_cast<size_t>(n);
  }
}

bool isDirectoryNotLink(const fs::path& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, std::optional<mode_t> mode) {
  Result<std::unique_ptr<AtomicFileWriter>> writer = AtomicFileWriter::create(path, mode);
  if (!writer) return false;
  writer.value()->write(bytes);
  // Success rests on the commit alone; the file at `path` is not replaced before it.
  return writer.value()->commit().ok();
}

bool writeFileDurably(const fs::path& path, std::string_view bytes) {
  Result<std::unique_ptr<AtomicFileWriter>> writer = AtomicFileWriter::create(path);
  if (!writer) return false;
  writer.value()->write(bytes);
  return writer.value()->commitDurably().ok();
}

Result<void> writeNewFileAtomically(const fs::path& path, std::string_view bytes) {
  FileSystem& files = FileSystem::current();
  // A sibling is on the same file system as the target, which a hard link requires.
  const fs::path temporary = internal::temporarySibling(path);
  Result<int> fd = files.openForWriting(temporary, O_CREAT | O_EXCL, 0644);
  if (!fd) return fd.error();
  Result<void> outcome = files.write(fd.value(), bytes);
  // Synced before the link, so that the final name does not appear ahead of its data on disk. Each
  // errno is saved at once, because the next call may overwrite it.
  const int syncError = ::fsync(fd.value()) == 0 ? 0 : errno;
  const int closeError = ::close(fd.value()) == 0 ? 0 : errno;
  // The first failure is the one reported: a write error stands, then the sync error, then that of
  // close.
  if (outcome.ok() && (syncError != 0 || closeError != 0)) {
    outcome = posixError("write '" + temporary.string() + "'", syncError != 0 ? syncError : closeError);
  }
  // Unlike a rename, a link fails when `path` already exists, so a file there is left as it was.
  if (outcome.ok()) outcome = files.link(temporary, path);
  // Needed after success too: the temporary name is then a second name of the same file, and
  // removing it leaves `path` intact. The outcome does not change if this fails.
  internal::removeTemporaryFile(temporary);
  return outcome;
}

bool writeFile(const fs::path& path, std::string_view bytes) {
  FileSystem& files = FileSystem::current();
  // O_TRUNC empties the file before the first byte is written, so a failure further on loses the
  // old contents.
  Result<int> fd = files.openForWriting(path, O_CREAT | O_TRUNC, 0666);
  if (!fd) return false;
  bool written = files.write(fd.value(), bytes).ok();
  // Closes even after a failed write, so the descriptor does not leak; close can also report a
  // write error that came late.
  bool closed = ::close(fd.value()) == 0;
  return written && closed;
}

std::optional<std::string> readFile(const fs::path& path) {
  Result<std::string> contents = readFileOrError(path);
  if (!contents) return std::nullopt;
  return std::move(contents).value();
}

Result<std::string> readFileOrError(const fs::path& path) {
  const std::string context = "read '" + path.string() + "'";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return posixError(context, errno);
  std::string contents;
  const bool read = readAll(fd, contents);
  // Saved before close, which may set errno itself.
  const int readError = errno;
  ::close(fd);
  if (!read) return posixError(context, readError);
  return contents;
}

Result<std::string> readStoredFile(const fs::path& path) {
  const std::string context = "read '" + path.string() + "'";
  // Non-blocking, so that a pipe put in the file's place cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return posixError(context, errno);
  struct stat status;
  // A directory or a pipe can be opened for reading, so it is turned away here, before readAll
  // could take anything from it.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return posixError(context + " (not a regular file)", EINVAL);
  }
  std::string contents;
  const bool read = readAll(fd, contents);
  const int readError = errno;
  ::close(fd);
  if (!read) return posixError(context, readError);
  return contents;
}

bool fileExists(const fs::path& path) {
  std::error_code error;
  // Follows links, so a link whose target is gone counts as absent, as does a path that cannot be
  // examined.
  return fs::exists(path, error);
}

bool createDirectory(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return true;
  // Works upwards to the first directory that exists, then creates downwards: for "a/b/c" with
  // just "a" present it makes "a/b" and then "a/b/c".
  if (path.has_parent_path() && !createDirectory(path.parent_path())) return false;
  Result<void> made = FileSystem::current().makeDirectory(path);
  // Looks again after a failure, because another thread or process may have created the directory
  // in the meantime.
  return made.ok() || fs::is_directory(path, error);
}

bool removeItem(const fs::path& path) {
  FileSystem& files = FileSystem::current();
  bool removedAll = true;
  if (isDirectoryNotLink(path)) {
    std::error_code error;
    // Listed in full before anything is removed, so the directory does not change under the
    // iterator.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      children.push_back(it->path());
    }
    if (error) return false;
    // The call stands left of the && so that it runs for the remaining children even after one has
    // failed.
    for (const fs::path& child : children) removedAll = removeItem(child) && removedAll;
  }
  return files.remove(path).ok() && removedAll;
}

bool isTemporaryFileName(std::string_view name) { return internal::isTemporaryName(name); }

void removeTemporaryFiles(const fs::path& directory) {
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    // Looks at this one level, and a directory with such a name stays.
    if (isTemporaryFileName(it->path().filename().string()) && !it->is_directory(error)) {
      internal::removeTemporaryFile(it->path());
    }
  }
}

std::optional<std::vector<std::string>> subpathsOfDirectory(const fs::path& directory) {
  std::error_code error;
  if (!fs::is_directory(directory, error)) return std::nullopt;
  // Links to directories are listed but not entered, which also keeps a link cycle from running on
  // without end.
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, error);
  if (error) return std::nullopt;
  std::vector<std::string> subpaths;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) return std::nullopt;
    subpaths.push_back(it->path().lexically_relative(directory).generic_string());
  }
  // A failing increment turns the iterator into the end one and so leaves the loop; this check
  // keeps a partial list from passing as complete.
  if (error) return std::nullopt;
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(subpaths.begin(), subpaths.end());
  return subpaths;
}

bool copyItem(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::exists(from, error)) return false;
  fs::path temp = internal::temporarySibling(to);
  fs::copy(from, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  // RENAME_NOREPLACE makes an existing `to` a failure, so nothing there is overwritten.
  if (!error && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // removeItem also returns false when the copy failed before creating anything; the second test
  // keeps that case out of the log.
  if (!removeItem(temp) && fileExists(temp)) logLine("cannot remove the partial copy '" + temp.string() + "'");
  return false;
}

}  // namespace foundation
