#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/foundation/Error.h"

namespace foundation {

// The one door through which the device and the app change files. Tests put a subclass in its
// place that fails or stops a chosen change (testing/FaultInjectingFileSystem.h).
//
// Nothing here follows a symbolic link in the last component of a path: a link where a file
// should be is never written through, and renaming over it replaces the link itself. Safe to use
// from any thread.
class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // The layer in use: the real one, unless a test has set another.
  static FileSystem& current();
  // Makes `layer` the one in use (nullptr: the real one again). For tests; the layer must outlive
  // its use.
  static void setCurrent(FileSystem* layer);

  // Opens a regular file for writing; `flags` may add O_CREAT, O_EXCL, O_TRUNC and O_APPEND. A
  // link, a directory, a pipe or a device at `path` is refused. The caller closes the descriptor.
  virtual Result<int> openForWriting(const std::filesystem::path& path, int flags, mode_t mode);
  // Writes every byte, going on after interrupted and partial writes.
  virtual Result<void> write(int fd, std::string_view bytes);
  // Moves `from` to `to` in one step, replacing what is at `to`.
  virtual Result<void> rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Swaps the two paths in one step; both must exist.
  virtual Result<void> exchange(const std::filesystem::path& first, const std::filesystem::path& second);
  // Gives the file at `existing` the second name `created`, which must not exist.
  virtual Result<void> link(const std::filesystem::path& existing, const std::filesystem::path& created);
  // Removes a file, a link or an empty directory.
  virtual Result<void> remove(const std::filesystem::path& path);
  // Creates one directory; its parent must exist.
  virtual Result<void> makeDirectory(const std::filesystem::path& path);
};

}  // namespace foundation
