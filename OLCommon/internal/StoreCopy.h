#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "OLCommon/internal/SqliteStatement.h"
#include "platform/foundation/Error.h"

namespace olcommon::internal {

// A store read as its app would read it, without changing it: the database with its "-wal" and
// "-journal" copied into a folder of their own (under the temporary directory) and opened there
// for reading and writing, so that SQLite replays the log and rolls back a write that a crash left
// in the journal, as the app's next open does. A device tool reads the store this way; a read-only
// connection to the store itself cannot do either. The folder goes with the object.
class StoreCopy {
 public:
  // What the first read did with the journal beside the store.
  enum class Journal {
    none,        // there was none, or it was no journal to use (SQLite left it)
    rolledBack,  // a write was rolled back out of the file
    discarded,   // it held no write to roll back, and went
  };

  // The copy of `file`, opened and read once. Fails, saying why, when the store or a file beside it
  // is no regular file, when the files cannot be copied, or when SQLite cannot read the copy
  // (damage included: isDamagedDatabase tells).
  static foundation::Result<StoreCopy> of(const std::filesystem::path& file);

  sqlite3* db() const { return connection_.get(); }
  Journal journal() const { return journal_; }

 private:
  struct FolderRemoval {
    void operator()(std::filesystem::path* folder) const;
  };

  std::unique_ptr<std::filesystem::path, FolderRemoval> folder_;
  SqliteConnection connection_;  // closed before the folder goes
  Journal journal_ = Journal::none;
};

}  // namespace olcommon::internal
