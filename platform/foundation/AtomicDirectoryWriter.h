#pragma once

#include <filesystem>
#include <memory>

#include "platform/foundation/Error.h"

namespace foundation {

// Builds the new contents of a directory in a staging directory beside it ("<name>.staging");
// `commit` puts them in place with one exchange, so that readers see the old directory or the
// new one, never a mix. The new directory takes over, as hard links, every file of the old one
// that it does not hold itself. A writer destroyed without a successful commit removes the
// staging directory and leaves the old directory as it was; the staging directory of a killed
// process stays until the next writer of that directory starts.
//
//   auto writer = AtomicDirectoryWriter::create(rules);
//   if (!writer) return writer.error();
//   writeFile(writer.value()->staging() / "list.json", bytes);
//   if (auto done = writer.value()->commit(); !done) return done.error();
class AtomicDirectoryWriter final {
 public:
  static Result<std::unique_ptr<AtomicDirectoryWriter>> create(const std::filesystem::path& directory);

  // Whether a writer of `directory` was interrupted before it could clean up.
  static bool wasInterrupted(const std::filesystem::path& directory);

  AtomicDirectoryWriter(const AtomicDirectoryWriter&) = delete;
  AtomicDirectoryWriter& operator=(const AtomicDirectoryWriter&) = delete;
  ~AtomicDirectoryWriter();

  // Where the new contents go.
  const std::filesystem::path& staging() const { return staging_; }

  Result<void> commit();

 private:
  AtomicDirectoryWriter(std::filesystem::path directory, std::filesystem::path staging)
      : directory_(std::move(directory)), staging_(std::move(staging)) {}
  Result<void> carryOverOldFiles();

  const std::filesystem::path directory_;
  const std::filesystem::path staging_;
};

}  // namespace foundation
