#include "OLAnalytics/Core/internal/UaDBConnections.h"

#include <cstring>

#include "OLAnalytics/Core/internal/UaDBStatements.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/StoreDamage.h"

namespace olanalytics {
namespace {

using olcommon::internal::SqliteStatement;

// A writer of one connection waits this long for the other's write to end.
constexpr int kBusyTimeoutMilliseconds = 2000;
constexpr const char* kTableColumns = "SELECT name FROM pragma_table_info(?)";
constexpr const char* kReadKeyMark = "PRAGMA user_version";

foundation::Result<bool> hasColumn(sqlite3* db, const char* table, const char* column) {
  foundation::Result<SqliteStatement> names = SqliteStatement::prepare(db, kTableColumns);
  if (!names) return names.error();
  names.value().bind(1, std::string_view(table));
  for (;;) {
    foundation::Result<bool> row = names.value().step();
    if (!row) return row.error();
    if (!row.value()) return false;
    if (names.value().textColumn(0) == column) return true;
  }
}

foundation::Result<void> makeTables(sqlite3* db) {
  for (const internal::TableDefinition& table : internal::kTables) {
    if (foundation::Result<void> made = olcommon::internal::execute(db, table.create); !made) {
      internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error10", table.name, internal::kAnalyticsStoreName);
      return made;
    }
  }
  for (const internal::AddedColumn& added : internal::kAddedColumns) {
    foundation::Result<bool> present = hasColumn(db, added.table, added.column);
    if (!present) return present.error();
    if (present.value()) continue;
    if (foundation::Result<void> altered = olcommon::internal::execute(db, internal::addColumnStatement(added));
        !altered) {
      internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error8", added.table, added.column);
      return altered;
    }
  }
  return {};
}

// A mark of the key the file's rows were written with, kept in the file itself: the shared check
// word in the settings cache is renewed by whichever store opens first, so it alone cannot tell
// this file that its rows are under an older key. Never 0, which a new file holds.
std::optional<std::int32_t> keyMark() {
  std::optional<std::string> key = OLUaDB::getAESKey();
  if (!key) return std::nullopt;
  const std::string digest = olcommon::OLUtils::md5DataWithData(*key);
  std::int32_t mark = 0;
  std::memcpy(&mark, digest.data(), sizeof mark);
  return mark == 0 ? 1 : mark;
}

void clearKeyedRows(sqlite3* db) {
  for (const char* table : {"__sd", "__er", "__et"}) {
    if (foundation::Result<void> cleared = olcommon::internal::execute(db, std::string("DELETE FROM ") + table + " ");
        !cleared) {
      internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error11", table);
    }
  }
}

// Sessions, events and errors go when the key no longer reads them; session starts stay.
void checkKey(sqlite3* db) {
  olcommon::OLStoreCipher::checkStoredKey([db] { clearKeyedRows(db); });
  const std::optional<std::int32_t> mark = keyMark();
  foundation::Result<std::int64_t> stored = olcommon::internal::queryInteger(db, kReadKeyMark);
  if (!mark || !stored || stored.value() == *mark) return;
  if (stored.value() != 0) clearKeyedRows(db);
  const std::string markStatement = "PRAGMA user_version = " + std::to_string(*mark);
  if (foundation::Result<void> marked = olcommon::internal::execute(db, markStatement); !marked) {
    // The next open finds the old mark and clears the rows again.
    olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagError,
                         "ua.db could not mark its store key: %@", marked.error().localizedDescription);
  }
}

// The write-ahead log, which lets both connections work at once. A failure to run the statement
// shows again, with its cause, on the first table; a file left in another journal mode still works.
void useWriteAheadLog(sqlite3* db) {
  foundation::Result<SqliteStatement> pragma = SqliteStatement::prepare(db, internal::kWALStatement);
  if (!pragma) return;
  foundation::Result<bool> row = pragma.value().step();
  if (!row || !row.value()) return;
  if (const std::string mode = pragma.value().textColumn(0); mode != "wal") {
    olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagWarning,
                         "ua.db stays in journal mode %@: its two connections wait for each other.", mode);
  }
}

// The tables made or completed, the file checked (a file of another shape fails to be completed
// with a plain statement error), then the key.
foundation::Result<void> prepareFile(sqlite3* db, const std::filesystem::path& file) {
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  useWriteAheadLog(db);
  foundation::Result<void> made = makeTables(db);
  if (!made && !olcommon::internal::mayBeShapeFailure(made.error())) return made;
  if (foundation::Result<void> checked = olcommon::internal::checkStore(db, internal::shapeStatements()); !checked) {
    return checked;
  }
  if (!made) return made;
  if (foundation::Result<void> dropped = olcommon::internal::dropForeignTriggersAndViews(db, file); !dropped) {
    return dropped;
  }
  checkKey(db);
  return {};
}

}  // namespace

namespace internal {

foundation::Result<SqliteStatement*> UaConnection::statement(std::string_view sql) {
  auto found = statements.find(sql);
  if (found == statements.end()) {
    foundation::Result<SqliteStatement> prepared = SqliteStatement::prepare(handle.get(), sql);
    if (!prepared) return prepared.error();
    found = statements.emplace(std::string(sql), std::move(prepared).value()).first;
  }
  found->second.reset();
  return &found->second;
}


foundation::Result<UaConnection*> UaDBConnections::connection() {
  UaConnection& current = slot();
  if (!current.handle) {
    if (foundation::Result<void> opened = open(current); !opened) return opened.error();
  }
  return &current;
}

foundation::Result<void> UaDBConnections::open(UaConnection& slot) {
  if (slot.handle) {
    internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error7", internal::kAnalyticsStoreName);
    return {};
  }
  if (std::optional<foundation::Error> foreign = olcommon::internal::foreignFileDamage(file)) replace(*foreign);
  for (int attempt = 0;; ++attempt) {
    foundation::Result<void> allowed = beforeOpen ? beforeOpen(file) : foundation::Result<void>();
    foundation::Result<olcommon::internal::SqliteConnection> opened =
        allowed ? olcommon::internal::openDatabase(file) : foundation::Result<olcommon::internal::SqliteConnection>(allowed.error());
    foundation::Result<void> prepared = opened ? prepareFile(opened.value().get(), file) : foundation::Result<void>(opened.error());
    if (prepared) {
      slot.handle = std::move(opened).value();
      openFailures.opened();
      return {};
    }
    // Only a damaged file is given up; anything else is tried again at the next use.
    if (attempt > 0 || !olcommon::internal::isDamagedDatabase(prepared.error())) {
      openFailures.failed(file, prepared.error());
      return prepared.error();
    }
    if (opened) opened.value().reset();
    replace(prepared.error());
  }
}

foundation::Result<void> UaDBConnections::run(std::string_view sql,
                                                  const std::function<void(SqliteStatement&)>& bind) {
  return query(sql, bind, nullptr);
}

foundation::Result<void> UaDBConnections::query(std::string_view sql,
                                                    const std::function<void(SqliteStatement&)>& bind,
                                                    const std::function<void(const SqliteStatement&)>& row) {
  foundation::Result<UaConnection*> db = connection();
  if (!db) return db.error();
  foundation::Result<SqliteStatement*> statement = db.value()->statement(sql);
  if (!statement) return failed(statement.error());
  SqliteStatement& prepared = *statement.value();
  if (bind) bind(prepared);
  for (;;) {
    foundation::Result<bool> stepped = prepared.step();
    if (!stepped) {
      foundation::Error error = stepped.error();
      prepared.reset();
      return failed(std::move(error));
    }
    if (!stepped.value()) break;
    if (row) row(prepared);
  }
  prepared.reset();
  return {};
}

foundation::Result<void> UaDBConnections::transaction(const std::function<foundation::Result<void>()>& steps) {
  if (foundation::Result<void> begun = run(internal::kBegin); !begun) return begun;
  foundation::Result<void> done = steps();
  if (done) done = run(internal::kCommit);
  UaConnection& current = slot();
  // SQLite may have ended the transaction itself (a replaced file has no connection left).
  if (done || !current.handle || sqlite3_get_autocommit(current.handle.get()) != 0) return done;
  if (foundation::Result<void> undone = run(internal::kRollback); !undone) {
    olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagError,
                         "ua.db could not roll back (%@); its connection is closed.",
                         undone.error().localizedDescription);
    current.statements.clear();
    current.handle.reset();
  }
  return done;
}

foundation::Error UaDBConnections::failed(foundation::Error error) {
  if (!olcommon::internal::isDamagedDatabase(error)) return error;
  replace(error);
  // open() logs its own failure, and the next use opens again.
  (void)open(otherConnection);
  return error;
}

void UaDBConnections::removeDamagedRows(const olcommon::internal::DamagedRows& rows) {
  if (rows.rowIds.empty()) return;
  foundation::Result<UaConnection*> db = connection();
  if (!db) return;
  foundation::Result<void> removed = olcommon::internal::removeDamagedRows(db.value()->handle.get(), file, rows);
  if (!removed) failed(removed.error());
}

void UaDBConnections::reset() {
  close();
  removeFiles();
  (void)open(otherConnection);
}

void UaDBConnections::replace(const foundation::Error& why) {
  close();
  olcommon::internal::replaceDamagedStore(file, why);
}

void UaDBConnections::close() {
  for (UaConnection* slot : {&otherConnection, &mainConnection}) {
    slot->statements.clear();
    slot->handle.reset();
  }
}

void UaDBConnections::removeFiles() { olcommon::internal::removeDatabaseFiles(file); }

}  // namespace internal
}  // namespace olanalytics
