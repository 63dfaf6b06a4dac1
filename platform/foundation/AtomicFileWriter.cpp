#include "platform/foundation/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/internal/TemporaryName.h"

namespace foundation {
namespace {

constexpr size_t kBufferSize = 64 << 10;
constexpr size_t kDirectBytes = 32 << 10;
constexpr int kNameAttempts = 100;
// A file written in many pieces goes to the disk as it grows, this much at a time, rather than all at
// once when it is synced or, on ext4, when it replaces another file. The last piece stays in memory:
// a file written in one piece is left to the kernel.
constexpr size_t kWritebackBytes = 1 << 20;

// The mode the new file takes: that of the file it replaces, or readable by everyone (the
// extensions read what the app writes).
mode_t modeFor(const std::filesystem::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 07777;
  return 0644;
}

}  // namespace

Result<std::unique_ptr<AtomicFileWriter>> AtomicFileWriter::create(const std::filesystem::path& path,
                                                                   std::optional<mode_t> mode) {
  FileSystem& files = FileSystem::current();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path temporary = internal::temporarySibling(path);
    Result<int> fd = files.openForWriting(temporary, O_CREAT | O_EXCL, 0600);
    if (!fd) {
      if (fd.error().code == EEXIST) continue;
      return fd.error();
    }
    std::unique_ptr<AtomicFileWriter> writer(new AtomicFileWriter(path, std::move(temporary), fd.value()));
    // A file without its mode is not what was asked for: the commit fails.
    if (::fchmod(fd.value(), mode ? *mode : modeFor(path)) != 0) writer->failure_ = posixError("chmod", errno);
    return writer;
  }
  return posixError("create a temporary file beside '" + path.string() + "'", EEXIST);
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, std::filesystem::path temporary,
                                   int fd)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    internal::removeTemporaryFile(temporary_);
  }
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (failure_) return;
  // Small pieces are gathered into fewer writes; a large one goes straight to the file, uncopied.
  if (bytes.size() >= kDirectBytes || buffer_.size() + bytes.size() > kBufferSize) {
    flush();
    if (bytes.size() >= kDirectBytes) {
      writeToFile(bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

void AtomicFileWriter::flush() {
  if (!buffer_.empty()) writeToFile(buffer_);
  buffer_.clear();
}

void AtomicFileWriter::writeToFile(std::string_view bytes) {
  if (written_ - writebackStarted_ >= kWritebackBytes) {
    ::sync_file_range(fd_, static_cast<off_t>(writebackStarted_), static_cast<off_t>(written_ - writebackStarted_),
                      SYNC_FILE_RANGE_WRITE);
    writebackStarted_ = written_;
  }
  if (!failure_) {
    if (Result<void> written = FileSystem::current().write(fd_, bytes); !written) failure_ = written.error();
  }
  written_ += bytes.size();
}

Result<void> AtomicFileWriter::commit() { return finish(false); }

Result<void> AtomicFileWriter::commitDurably() { return finish(true); }

Result<void> AtomicFileWriter::finish(bool durably) {
  if (fd_ < 0) return posixError("commit '" + path_.string() + "' again", EBADF);
  flush();
  if (durably && ::fsync(fd_) != 0 && !failure_) failure_ = posixError("fsync", errno);
  if (::close(fd_) != 0 && !failure_) failure_ = posixError("close", errno);
  fd_ = -1;
  if (!failure_) {
    Result<void> renamed = FileSystem::current().rename(temporary_, path_);
    if (renamed) return renamed;
    failure_ = renamed.error();
  }
  internal::removeTemporaryFile(temporary_);
  return *failure_;
}

}  // namespace foundation
