#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace brenvik {

// A regular file's bytes mapped read-only, for scanning large rule lists without copying them.
// Files in the rules directory are only ever replaced by rename, never rewritten in place, so a
// mapping keeps the contents it was opened with.
class MappedFile {
 public:
  // Nothing when the file is missing, not a regular file (a symbolic link included: it is never
  // followed) or unreadable.
  static std::optional<MappedFile> open(const std::filesystem::path& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {data_, size_}; }

 private:
  MappedFile(const char* data, size_t size) : data_(data), size_(size) {}

  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace brenvik
