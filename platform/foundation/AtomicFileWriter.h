#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace foundation {

// Streams the new contents of a file into a temporary file beside it; `commit` replaces the file
// with it in one step. A writer destroyed without a successful commit removes its temporary file
// and leaves the old file as it was. For outputs too large to assemble in memory first.
//
// Failures are POSIX errors whose cause is the system's text ("No such file or directory").
class AtomicFileWriter final {
 public:
  // Fails when the temporary file cannot be created (missing or unwritable directory). The file
  // gets `mode` when it is given; otherwise the mode of the file it replaces, or 0644.
  static Result<std::unique_ptr<AtomicFileWriter>> create(const std::filesystem::path& path,
                                                          std::optional<mode_t> mode = std::nullopt);

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // A failure is kept and returned by the commit.
  void write(std::string_view bytes);
  // Succeeds when every byte reached the temporary file and it replaced the target; otherwise the
  // first failure.
  Result<void> commit();
  // The same, with the bytes on the disk (fsync) before the target is replaced: after the machine
  // stops, too, the target holds the old contents or the new ones.
  Result<void> commitDurably();

 private:
  AtomicFileWriter(std::filesystem::path path, std::filesystem::path temporary, int fd);
  void flush();
  void writeToFile(std::string_view bytes);
  Result<void> finish(bool durably);

  const std::filesystem::path path_;
  const std::filesystem::path temporary_;
  int fd_;
  std::optional<Error> failure_;
  std::string buffer_;
  size_t written_ = 0;           // bytes handed to the file so far
  size_t writebackStarted_ = 0;  // bytes the disk has been asked to take
};

}  // namespace foundation
