#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "platform/foundation/Error.h"

// What the library's SQLite stores ("ua.db", "uc.db", "OLPMessageDB.sqlite", "remoteConfig.db")
// count as damage, and how they mend it, the same way for all four: a damaged file is replaced by
// an empty store; a damaged row is left out and removed, and the rows around it are read on. Each
// repair leaves one line, after it is done, naming the store and saying why. A store opens its
// file through StoreFile.h, which runs these checks and replaces a damaged file. Only sources
// include this header.
namespace olcommon::internal {

// The lines of a repair, for those who look for them.
inline constexpr const char* kDamagedStoreLine =
    "The store %@ is damaged (%@); its files were removed for an empty store.";
inline constexpr const char* kDamagedRowsLine = "%@ damaged rows of %@ in the store %@ were left out and removed (%@).";
inline constexpr const char* kForeignObjectsLine =
    "The store %@ held %@, which it does not make; dropped, and its rows kept.";
inline constexpr const char* kOpenFailureLine =
    "The store %@ could not be opened (%@); its files are kept and it is opened again at its next use.";

// Damage a store found itself, saying why.
foundation::Error foundDamage(std::string why);

// The check a store makes at open, once it has made its tables. First SQLite's quick check of the
// file's pages (a page cut short loses rows that no statement would report); then the store's
// shape: every table that `makeTables` make, run on an empty database in memory, must be in the
// file as a table that starts with their columns, in order, with the same declared types, defaults
// and keys. More columns may follow (a newer build's), as long as the store's inserts, which name
// their columns, may leave them out: each takes NULL or has a default, and none is in the key.
// A difference answers an error of kStoreDamageErrorDomain saying what differs, which
// isDamagedDatabase counts as damage; a statement that fails answers SQLite's error.
foundation::Result<void> checkStore(sqlite3* db, std::span<const std::string> makeTables);

// The stores make no triggers and no views: one in the file (another program's, or a newer
// build's) could refuse the store's writes or change what they do. Drops each, then logs one line
// naming the store and what was dropped; the rows stay. Run it once checkStore passed, before the
// store writes. One that cannot be dropped is damage.
foundation::Result<void> dropForeignTriggersAndViews(sqlite3* db, const std::filesystem::path& file);

// Whether a failure to make a store's tables may come from a file of another shape (a plain
// statement error), so that checkStore tells whether it is damage. A full disk or a failed read
// never does.
bool mayBeShapeFailure(const foundation::Error& error);

// The damage found when `file` or a file beside it is no regular file; nothing when all are.
std::optional<foundation::Error> foreignFileDamage(const std::filesystem::path& file);

// Removes the files of the damaged store `file`, then logs that it was done and why.
void replaceDamagedStore(const std::filesystem::path& file, const foundation::Error& why);

// Why column `index` of the row a statement stands on cannot be read as text: neither text nor
// NULL, or not UTF-8. Nothing when it can. Call it before reading the column.
std::optional<std::string> textDamage(const SqliteStatement& row, int index);
// The text an encrypted column holds, or why it cannot be read: it does not decrypt, or not to
// UTF-8 text. `stored` is the column's text, not empty.
foundation::Result<std::string> openSealed(const OLStoreCipher& cipher, const std::string& stored,
                                           std::string_view column);
// Why the text of `column` is no JSON; nothing for JSON or the empty text.
std::optional<std::string> jsonDamage(std::string_view text, std::string_view column);

// The rows of one table that a read found damaged: their row ids and the first reason.
struct DamagedRows {
  explicit DamagedRows(std::string table) : table(std::move(table)) {}

  std::string table;
  std::vector<std::int64_t> rowIds;
  std::string why;

  void add(std::int64_t rowId, std::string reason);
};
// Deletes the damaged rows, then logs how many were left out and removed, naming the store, the
// table and the first reason. A failure to delete is logged instead and answered; the rows are
// left out again at the next read.
foundation::Result<void> removeDamagedRows(sqlite3* db, const std::filesystem::path& file, const DamagedRows& rows);

}  // namespace olcommon::internal
