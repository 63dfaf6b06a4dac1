#pragma once

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <optional>

#include "platform/foundation/FileSystem.h"

namespace foundation::testing {

// Stands in for the file system while it lives, counting every change (open to create or
// truncate, write, rename, exchange, link, remove, directory creation). The change numbered `at`
// (from 1) meets the fault:
//   fail  that change fails with EIO, later ones go through;
//   stop  that change and every later one fail, as if the process had been killed there and its
//         files left as they were; a write cut off this way leaves its first half on disk.
//
//   FaultInjectingFileSystem files(FaultInjectingFileSystem::Fault::stop, 3);
//   install();                       // its third change and all after it never happen
//   if (!files.triggered()) ...      // it made fewer than three changes
class FaultInjectingFileSystem final : public FileSystem {
 public:
  enum class Fault { fail, stop };

  FaultInjectingFileSystem(Fault fault, size_t at) : fault_(fault), at_(at) { setCurrent(this); }
  ~FaultInjectingFileSystem() override { setCurrent(nullptr); }

  bool triggered() const {
    std::lock_guard lock(mutex_);
    return changes_ >= at_;
  }

  Result<int> openForWriting(const std::filesystem::path& path, int flags, mode_t mode) override {
    if ((flags & (O_CREAT | O_TRUNC)) != 0) {
      if (auto refused = next()) return *refused;
    } else if (stopped()) {
      return injected();
    }
    return FileSystem::openForWriting(path, flags, mode);
  }
  Result<void> write(int fd, std::string_view bytes) override {
    Verdict verdict = decide();
    if (verdict == Verdict::proceed) return FileSystem::write(fd, bytes);
    if (verdict == Verdict::cutOff) (void)FileSystem::write(fd, bytes.substr(0, bytes.size() / 2));
    return injected();
  }
  Result<void> rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (auto refused = next()) return *refused;
    return FileSystem::rename(from, to);
  }
  Result<void> exchange(const std::filesystem::path& first, const std::filesystem::path& second) override {
    if (auto refused = next()) return *refused;
    return FileSystem::exchange(first, second);
  }
  Result<void> link(const std::filesystem::path& existing, const std::filesystem::path& created) override {
    if (auto refused = next()) return *refused;
    return FileSystem::link(existing, created);
  }
  Result<void> remove(const std::filesystem::path& path) override {
    if (auto refused = next()) return *refused;
    return FileSystem::remove(path);
  }
  Result<void> makeDirectory(const std::filesystem::path& path) override {
    if (auto refused = next()) return *refused;
    return FileSystem::makeDirectory(path);
  }

 private:
  enum class Verdict { proceed, refuse, cutOff };

  static Error injected() { return posixError("injected fault", EIO); }

  Verdict decide() {
    std::lock_guard lock(mutex_);
    const size_t number = ++changes_;
    if (number == at_) return fault_ == Fault::stop ? Verdict::cutOff : Verdict::refuse;
    return number > at_ && fault_ == Fault::stop ? Verdict::refuse : Verdict::proceed;
  }
  std::optional<Error> next() {
    return decide() == Verdict::proceed ? std::nullopt : std::optional<Error>(injected());
  }
  bool stopped() const {
    std::lock_guard lock(mutex_);
    return fault_ == Fault::stop && changes_ >= at_;
  }

  const Fault fault_;
  const size_t at_;
  mutable std::mutex mutex_;
  size_t changes_ = 0;  // guarded by mutex_
};

}  // namespace foundation::testing
