#include "platform/foundation/AtomicFileWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/foundation/internal/WriteAll.h"

namespace foundation {
namespace {

constexpr size_t kBufferSize = 1 << 20;


}  // namespace

std::unique_ptr<AtomicFileWriter> AtomicFileWriter::create(const std::filesystem::path& path, mode_t permissions) {
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  // mkostemp makes the file private to its owner; readers such as the extensions need to open it.
  ::fchmod(fd, permissions);
  return std::unique_ptr<AtomicFileWriter>(new AtomicFileWriter(path, name.data(), fd));
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, std::filesystem::path temporary,
                                   int fd)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {
  buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (failed_) return;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    flush();
    if (bytes.size() >= kBufferSize) {
      failed_ = failed_ || !internal::writeAll(fd_, bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

void AtomicFileWriter::flush() {
  failed_ = failed_ || !internal::writeAll(fd_, buffer_);
  buffer_.clear();
}

bool AtomicFileWriter::commit() {
  if (fd_ < 0) return false;
  flush();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!failed_ && closed && ::rename(temporary_.c_str(), path_.c_str()) == 0) return true;
  ::unlink(temporary_.c_str());
  return false;
}

}  // namespace foundation
