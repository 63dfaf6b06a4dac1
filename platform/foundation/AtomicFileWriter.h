#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Streams the new contents of a file into a temporary file beside it; `commit` replaces the file
// with it in one step. A writer destroyed without a successful commit removes its temporary file
// and leaves the old file as it was. For outputs too large to assemble in memory first.
class AtomicFileWriter final {
 public:
  // Nothing when the temporary file cannot be created (missing or unwritable directory). The file
  // gets `mode` when it is given; otherwise the mode of the file it replaces, or 0644.
  static std::unique_ptr<AtomicFileWriter> create(const std::filesystem::path& path,
                                                  std::optional<mode_t> mode = std::nullopt);

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  void write(std::string_view bytes);
  // True when every byte reached the temporary file and it replaced the target.
  bool commit();
  // The same, with the bytes on the disk (fsync) before the target is replaced: after the machine
  // stops, too, the target holds the old contents or the new ones.
  bool commitDurably();

 private:
  AtomicFileWriter(std::filesystem::path path, std::filesystem::path temporary, int fd);
  void flush();
  void writeToFile(std::string_view bytes);
  bool finish(bool durably);

  const std::filesystem::path path_;
  const std::filesystem::path temporary_;
  int fd_;
  bool failed_ = false;
  std::string buffer_;
  size_t written_ = 0;           // bytes handed to the file so far
  size_t writebackStarted_ = 0;  // bytes the disk has been asked to take
};

}  // namespace foundation
