/*
 * Replaces a directory as a whole by filling a staging directory beside it and swapping the two.
 * create clears what an earlier writer left and makes an empty staging directory, the caller fills
 * it, and commit either renames it into place or, when an old directory exists, first links the
 * old files into it and then exchanges both. The destructor removes whatever is at the staging
 * path by then.
 */
#include "platform/foundation/AtomicDirectoryWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

fs::path stagingOf(const fs::path& directory) {
  return directory.parent_path() / (directory.filename().string() + ".staging");
}

// What is at `path` itself, a link not followed; S_IFMT bits, or 0 when nothing is there.
mode_t kindAt(const fs::path& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

}  // namespace

Result<std::unique_ptr<AtomicDirectoryWriter>> AtomicDirectoryWriter::create(const fs::path& directory) {
  fs::path staging = stagingOf(directory);
  // Leftovers must go first: files of an interrupted write would otherwise be committed with the
  // new ones.
  if (kindAt(staging) != 0 && !removeItem(staging)) {
    return posixError("remove the interrupted '" + staging.string() + "'", EIO);
  }
  if (!createDirectory(directory.parent_path())) {
    return posixError("create '" + directory.parent_path().string() + "'", EIO);
  }
  if (Result<void> made = FileSystem::current().makeDirectory(staging); !made) return made.error();
  return std::unique_ptr<AtomicDirectoryWriter>(new AtomicDirectoryWriter(directory, std::move(staging)));
}

bool AtomicDirectoryWriter::wasInterrupted(const fs::path& directory) { return kindAt(stagingOf(directory)) != 0; }

AtomicDirectoryWriter::~AtomicDirectoryWriter() {
  // After a commit by rename nothing is left at the staging path; the second check keeps that case
  // out of the log.
  if (!removeItem(staging_) && kindAt(staging_) != 0) {
    logLine("cannot remove '" + staging_.string() + "'; the next write removes it");
  }
}

Result<void> AtomicDirectoryWriter::commit() {
  FileSystem& files = FileSystem::current();
  // Anything but a real directory in the old place (a link above all) has nothing to carry over.
  if (kindAt(directory_) != S_IFDIR) {
    // A directory cannot be renamed over a file or a link, so the old entry is removed first.
    // Between the two steps nothing is at the path.
    if (kindAt(directory_) != 0) {
      if (Result<void> removed = files.remove(directory_); !removed) return removed;
    }
    return files.rename(staging_, directory_);
  }
  if (Result<void> carried = carryOverOldFiles(); !carried) return carried;
  // The old directory ends up at the staging path, which the destructor removes.
  return files.exchange(staging_, directory_);
}

Result<void> AtomicDirectoryWriter::carryOverOldFiles() {
  FileSystem& files = FileSystem::current();
  std::error_code error;
  // A directory is visited before its contents, so the parent of each link already exists in
  // staging: for "a/b.json", "a" is created first. Links to directories are not followed.
  for (fs::recursive_directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(directory_);
    const fs::path target = staging_ / relative;
    const mode_t kind = kindAt(it->path());
    if (kind == S_IFDIR) {
      if (!createDirectory(target)) return posixError("create '" + target.string() + "'", EIO);
    } else if (kind == S_IFREG && kindAt(target) == 0 && !isTemporaryFileName(relative.filename().string())) {
      if (Result<void> linked = files.link(it->path(), target); !linked) return linked;
    }
  }
  // An error also ends the loop, so it must be told apart from the normal end: exchanging after a
  // partial listing would lose the old files not yet linked.
  if (error) return posixError("list '" + directory_.string() + "'", error.value());
  return {};
}

}  // namespace foundation
