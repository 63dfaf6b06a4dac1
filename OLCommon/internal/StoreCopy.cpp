/*
 * Copies a store's files into a fresh temporary folder, opens the copy and reads it once, so that
 * SQLite does its recovery there and the original stays as it is. The state of both journals after
 * that read, and a byte comparison of the two database files, tell what became of the journal. The
 * folder is owned from the moment it exists, so each later failure removes it too.
 */
#include "OLCommon/internal/StoreCopy.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include "OLCommon/internal/StoreDamage.h"

namespace olcommon::internal {
namespace fs = std::filesystem;
namespace {

// The files of a store that hold its rows; the shared memory beside them is rebuilt from the log.
constexpr std::array<const char*, 3> kCopiedSuffixes = {"", "-wal", "-journal"};
// Opening a database does not read it yet. This query needs the schema, which makes SQLite recover
// and shows whether the file is readable.
constexpr const char* kFirstRead = "SELECT COUNT(*) FROM sqlite_schema";

bool sameBytes(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // If one size cannot be read, the error value differs from the other's size; if neither can, the
  // error set by the second call decides.
  if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  std::array<char, 65536> leftBlock{};
  std::array<char, 65536> rightBlock{};
  while (left && right) {
    left.read(leftBlock.data(), leftBlock.size());
    right.read(rightBlock.data(), rightBlock.size());
    // The last block is usually short and ends the stream, so its count is compared before the
    // loop looks at the stream again.
    if (left.gcount() != right.gcount() || !std::equal(leftBlock.begin(), leftBlock.begin() + left.gcount(), rightBlock.begin())) {
      return false;
    }
  }
  // A read error or a file that did not open leaves eof unset, and the files then count as
  // different.
  return left.eof() && right.eof();
}

bool nonEmptyFile(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error) && fs::file_size(file, error) > 0;
}

}  // namespace

void StoreCopy::FolderRemoval::operator()(fs::path* folder) const {
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
  delete folder;
}

foundation::Result<StoreCopy> StoreCopy::of(const fs::path& file) {
  if (std::optional<foundation::Error> foreign = foreignFileDamage(file)) return *foreign;
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "brenvik-store-XXXXXX").string();
  if (error) return foundation::posixError("find the temporary directory", error.value());
  // mkdtemp writes the folder's final name over the X's in the pattern, so the path is taken from
  // it afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return foundation::posixError("make " + pattern, errno);
  StoreCopy copy;
  copy.folder_.reset(new fs::path(pattern));
  const fs::path copied = *copy.folder_ / file.filename();
  for (const char* suffix : kCopiedSuffixes) {
    // SQLite finds the log and the journal by the database's name, so the copies keep the same
    // name and suffixes.
    const fs::path from = file.string() + suffix;
    if (!fs::exists(from, error)) continue;
    if (!fs::copy_file(from, copied.string() + suffix, error)) {
      return foundation::posixError("copy " + from.filename().string(), error.value());
    }
  }
  foundation::Result<SqliteConnection> opened = openDatabase(copied);
  if (!opened) return opened.error();
  copy.connection_ = std::move(opened).value();
  // The first read rolls back or discards a journal left beside the file.
  if (foundation::Result<std::int64_t> read = queryInteger(copy.db(), kFirstRead); !read) return read.error();
  // A journal still beside the copy was not used, and the answer stays none. If it went, a changed
  // copy means that pages were written back, and equal bytes mean there was nothing to undo.
  if (nonEmptyFile(file.string() + "-journal") && !nonEmptyFile(copied.string() + "-journal")) {
    copy.journal_ = sameBytes(file, copied) ? Journal::discarded : Journal::rolledBack;
  }
  return copy;
}

}  // namespace olcommon::internal
