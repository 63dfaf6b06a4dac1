#include "OLAnalytics/Core/internal/UaDBConnections.h"

#include <cstring>

#include "OLAnalytics/Core/internal/UaDBStatements.h"
#include "OLAnalytics/Core/internal/UaDBTables.h"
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
constexpr const char* kReadKeyMark = "PRAGMA user_version";

// Whether a failure to make the tables stands as it is: one that may be damage is the open's to
// tell, with its own line.
bool cannotBeDamage(const foundation::Error& error) {
  return !olcommon::internal::isDamagedDatabase(error) && !olcommon::internal::mayBeShapeFailure(error);
}

foundation::Result<void> makeTables(sqlite3* db) {
  foundation::Result<std::vector<std::string>> made =
      internal::completeTables(db, [](const char* table, const char* column, const foundation::Error& error) {
        if (!cannotBeDamage(error)) return;
        if (!column) {
          internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error10", table, internal::kAnalyticsStoreName);
        } else {
          internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error8", table, column);
        }
      });
  if (!made) return made.error();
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

// The connection set up (both connections write at once), then the tables made or completed.
foundation::Result<void> setUpAndMakeTables(sqlite3* db) {
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  useWriteAheadLog(db);
  return makeTables(db);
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


UaDBConnections::UaDBConnections(std::filesystem::path path, OLUaDB::OpenHook beforeOpen)
    : file(std::move(path)),
      store(file,
            {.makeTables = setUpAndMakeTables,
             .shape = internal::shapeStatements(),
             .afterCheck = checkKey,
             .beforeOpen = std::move(beforeOpen),
             .openFailureKey = "analytics_init_error6"},
            [this] { close(); }) {}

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
  foundation::Result<olcommon::internal::SqliteConnection> opened = store.open();
  if (!opened) return opened.error();
  slot.handle = std::move(opened).value();
  return {};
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
  // open() logs its own failure, and the next use opens again.
  if (store.replaceIfDamaged(error)) (void)open(otherConnection);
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

void UaDBConnections::close() {
  for (UaConnection* slot : {&otherConnection, &mainConnection}) {
    slot->statements.clear();
    slot->handle.reset();
  }
}

void UaDBConnections::removeFiles() { olcommon::internal::removeDatabaseFiles(file); }

}  // namespace internal
}  // namespace olanalytics
