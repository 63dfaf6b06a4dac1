/*
 * Keeps messages and upload counters in one SQLite file and mends that file while it is in use.
 * The public queries take mutex_ and call the methods ending in Locked, which must not lock it
 * again, as it is not recursive. Writes go through runLocked, reads through selectLocked to
 * readLocked; both hand SQLite's errors to failedLocked, which may replace the file and with it
 * connection_. A successful open must come before the first query.
 */
#include "Notivo/InApp/OLPDBManager.h"

#include <array>

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/InApp/MessageRowCheck.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/internal/StoreFile.h"
#include "platform/device/Device.h"

namespace notivo {
namespace {

using olcommon::internal::SqliteStatement;

// A table name is joined into the SQL text, since SQLite binds values and not names. The lookups
// refuse a table missing here even if kOLPStoreTables creates it.
constexpr std::array<std::string_view, 3> kStoreTables = {kOLPCardCacheTable, kOLPLaunchCacheTable, kOLPStatisticsTable};

void bindValues(SqliteStatement& statement, const std::vector<OLPSQLValue>& values) {
  int index = 1;
  for (const OLPSQLValue& value : values) {
    std::visit([&](const auto& v) { statement.bind(index, v); }, value);
    ++index;
  }
}

// One list serves both to create the tables and as the shape handed to StoreFile, so the two
// cannot drift apart.
const std::vector<std::string>& storeShape() {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> made;
    for (const OLPStoreTable& table : kOLPStoreTables) made.emplace_back(table.create);
    return made;
  }();
  return statements;
}

bool isConstraintFailure(const foundation::Error& error) {
  return error.domain == olcommon::internal::kSQLiteErrorDomain && olcommon::internal::primaryCode(error) == SQLITE_CONSTRAINT;
}

foundation::Result<void> makeStoreTables(sqlite3* db) {
  for (const std::string& create : storeShape()) {
    if (foundation::Result<void> made = olcommon::internal::execute(db, create); !made) return made;
  }
  return {};
}

foundation::Error noDatabase() {
  return foundation::Error{olcommon::internal::kSQLiteErrorDomain, SQLITE_MISUSE, "no open database"};
}

}  // namespace

// The _v2 close accepts a connection whose statements still exist and frees it after the last one
// is finalized. readLocked and removeDamagedRowsLocked need this: their statement can outlive a
// connection dropped during failedLocked.
void OLPDBManager::Close::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

OLPDBManager& OLPDBManager::shareDataBaseHandle() { return olcommon::LibraryContext::current().slot<OLPDBManager>(); }

std::filesystem::path OLPDBManager::defaultPath() {
  return olcommon::LibraryContext::current().device().documentsPath() / kOLPMessageDBName;
}

bool OLPDBManager::isStoreTable(std::string_view table) {
  for (std::string_view known : kStoreTables) {
    if (known == table) return true;
  }
  return false;
}

OLPDBManager::OLPDBManager() = default;
OLPDBManager::~OLPDBManager() = default;

foundation::Result<void> OLPDBManager::open(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (connection_) return {};
  // Reopening the same path after closeDB keeps the StoreFile. Its callback resets connection_
  // without locking, so store_ may be used only with mutex_ held.
  if (!store_ || path != path_) {
    path_ = path;
    store_ = std::make_unique<olcommon::internal::StoreFile>(
        path, olcommon::internal::StoreRecipe{.makeTables = makeStoreTables, .shape = storeShape()},
        [this] { connection_.reset(); });
  }
  return openLocked();
}

foundation::Result<void> OLPDBManager::openLocked() {
  foundation::Result<olcommon::internal::SqliteConnection> opened = store_->open();
  if (!opened) return opened.error();
  // Must be in place before the update below, which reaches it through runLocked. A failure of
  // that update is only logged, and the open still reports success.
  connection_.reset(opened.value().release());
  // An upload cut off by the end of an earlier process leaves its row claimed: give it back.
  internal::logStoreResult("give back the uploads of an earlier run",
                           runLocked("update OLPStatisticsTable set flag=0 where flag<>0", {}));
  return {};
}

bool OLPDBManager::closeDB() {
  std::lock_guard lock(mutex_);
  if (!connection_) return true;
  // Unlike the deleter's close, sqlite3_close refuses while a statement is unfinalized and leaves
  // the connection usable. After a success the pointer is released, or the deleter would close it
  // twice.
  if (sqlite3_close(connection_.get()) != SQLITE_OK) return false;
  (void)connection_.release();
  return true;
}

bool OLPDBManager::isOpen() const {
  std::lock_guard lock(mutex_);
  return connection_ != nullptr;
}

// The statement runs at most twice. An insert of "m1" over a damaged "m1" row fails, the row is
// removed and the second run goes in; over an intact row the constraint error comes back.
foundation::Result<void> OLPDBManager::updateSQL(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  std::lock_guard lock(mutex_);
  foundation::Result<void> ran = runLocked(sql, values);
  // A damaged row may hold the key a write needs (a message whose state is no state is found by no
  // read, and its id refuses the message again): once such rows are gone, the write goes in.
  if (!ran && isConstraintFailure(ran.error()) && removeDamagedRowsLocked()) ran = runLocked(sql, values);
  return ran;
}

std::vector<OLPRow> OLPDBManager::selectMessagesWithSQL(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  std::lock_guard lock(mutex_);
  return selectLocked(sql, values);
}

OLPRow OLPDBManager::selectObjectWithTableName(std::string_view table, std::string_view msgId) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows = selectLocked("SELECT * FROM " + std::string(table) + " where msg_id=?", {std::string(msgId)});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

OLPRow OLPDBManager::selectNewlyWithTableName(std::string_view table) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  // createtime is text and sorts by its characters, which is the order of time only for a form
  // like "2026-01-01 08:00:03".
  std::vector<OLPRow> rows = selectLocked(
      "SELECT * FROM " + std::string(table) + " where state = ? order by createtime desc", {kOLPADMessageStateAvaliable});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

std::vector<OLPRow> OLPDBManager::selectAllWithTableName(std::string_view table) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  return selectLocked("SELECT * FROM " + std::string(table) + " ", {});
}

// Only the card table has a label column; for the other two the statement fails to prepare, which
// logs a line and gives an empty row.
OLPRow OLPDBManager::selectLabelsWithTableName(std::string_view table, std::string_view label) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows =
      selectLocked("SELECT * FROM " + std::string(table) + " where label=? order by createtime desc", {std::string(label)});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

OLPRow OLPDBManager::selectNewestAvailableWithTableName(std::string_view table, std::string_view label) {
  if (!isStoreTable(table)) return {};
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows =
      selectLocked("SELECT * FROM " + std::string(table) + " where label=? and state=? order by createtime desc",
                   {std::string(label), kOLPADMessageStateAvaliable});
  return rows.empty() ? OLPRow() : std::move(rows.front());
}

// The read and the update share one hold of the mutex, so two callers cannot take the same row.
// The returned row was read before the update and still shows flag "0".
std::optional<OLPRow> OLPDBManager::claimStatisticsRow(std::string_view msgId) {
  std::lock_guard lock(mutex_);
  std::vector<OLPRow> rows = selectLocked(
      "SELECT * FROM OLPStatisticsTable where msg_id=? and flag=0 and (num_display>0 or num_open_full>0 or "
      "num_open_top>0 or num_open_bottom>0 or num_close>0 or num_duration>0 or num_custom>0)",
      {std::string(msgId)});
  if (rows.empty()) return std::nullopt;
  foundation::Result<void> claimed = runLocked("update OLPStatisticsTable set flag=1 where msg_id=?", {std::string(msgId)});
  if (!claimed) {
    internal::logStoreFailure("claim counters for an upload", claimed.error());
    return std::nullopt;
  }
  return std::move(rows.front());
}

foundation::Result<void> OLPDBManager::runLocked(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  // Returns before failedLocked, which uses store_: that is null until the first open.
  if (!connection_) return noDatabase();
  foundation::Result<void> ran = olcommon::internal::execute(
      connection_.get(), sql, [&](SqliteStatement& statement) { bindValues(statement, values); });
  if (!ran) return failedLocked(ran.error());
  return ran;
}

// Replacing the file does not run the failed statement again: the caller gets the original error
// even when an empty store is now open. openLocked can come back here through its own update.
foundation::Error OLPDBManager::failedLocked(foundation::Error error) {
  if (store_->replaceIfDamaged(error)) internal::logStoreResult("open", openLocked());
  return error;
}

std::vector<OLPRow> OLPDBManager::selectLocked(std::string_view sql, const std::vector<OLPSQLValue>& values) {
  bool metDamage = false;
  std::vector<OLPRow> rows = readLocked(sql, values, metDamage);
  if (!metDamage) return rows;
  // The rows around a damaged one are read again once it is gone, so that an answer of one row
  // (the newest, say) is the undamaged one.
  removeDamagedRowsLocked();
  // metDamage is not looked at again: rows whose removal failed are left out by this read too, and
  // there is no third.
  return readLocked(sql, values, metDamage);
}

std::vector<OLPRow> OLPDBManager::readLocked(std::string_view sql, const std::vector<OLPSQLValue>& values,
                                             bool& metDamage) {
  if (!connection_) {
    internal::logStoreFailure("read", noDatabase());
    return {};
  }
  foundation::Result<SqliteStatement> statement = SqliteStatement::prepare(connection_.get(), sql);
  if (!statement) {
    internal::logStoreFailure("read", failedLocked(statement.error()));
    return {};
  }
  bindValues(statement.value(), values);
  std::vector<OLPRow> rows;
  for (;;) {
    foundation::Result<bool> row = statement.value().step();
    if (!row) {
      foundation::Error error = row.error();
      // Ends the read before failedLocked, which may replace the file under this statement. Rows
      // gathered so far are dropped, so a failed read gives no partial answer.
      statement.value().reset();
      internal::logStoreFailure("read", failedLocked(std::move(error)));
      return {};
    }
    if (!row.value()) return rows;
    if (internal::rowDamage(statement.value(), 0)) {
      metDamage = true;
      continue;
    }
    OLPRow columns;
    for (int i = 0; i < statement.value().columnCount(); ++i) columns.push_back(statement.value().textColumn(i));
    rows.push_back(std::move(columns));
  }
}

bool OLPDBManager::removeDamagedRowsLocked() {
  bool removedAny = false;
  for (const OLPStoreTable& table : kOLPStoreTables) {
    // failedLocked in an earlier round may have failed to reopen the store.
    if (!connection_) return removedAny;
    // The rowid identifies a row even when msg_id is the damaged value. It takes column 0, so
    // rowDamage starts at column 1.
    foundation::Result<SqliteStatement> scan =
        SqliteStatement::prepare(connection_.get(), std::string("SELECT rowid, * FROM ") + table.name);
    olcommon::internal::DamagedRows damaged{table.name};
    // A failed prepare is carried on as a failed step, so the test of row below covers both; in
    // either case nothing is deleted from this table.
    foundation::Result<bool> row = scan ? scan.value().step() : foundation::Result<bool>(scan.error());
    for (; row && row.value(); row = scan.value().step()) {
      if (std::optional<std::string> why = internal::rowDamage(scan.value(), 1)) damaged.add(scan.value().integerColumn(0), *why);
    }
    if (scan) scan.value().reset();
    foundation::Result<void> removed =
        row ? olcommon::internal::removeDamagedRows(connection_.get(), path_, damaged) : foundation::Result<void>(row.error());
    if (!removed) internal::logStoreFailure("remove damaged rows", failedLocked(removed.error()));
    // A table without damage also succeeds, so its list must be non-empty to count: updateSQL
    // repeats a write only when this gives true.
    removedAny = removedAny || (removed && !damaged.rowIds.empty());
  }
  return removedAny;
}

}  // namespace notivo
