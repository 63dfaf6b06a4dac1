/*
 * Writes sessions, events, errors and session starts to the store, and opens, resets and alters
 * its tables. Each write follows the same path: values that need it are encrypted with the current
 * store key, then the mutex is taken, and a prepared statement runs on the shared connections with
 * its values bound. The mutex is not recursive, so a method that delegates to another locking
 * method, as the table checks do to runSql, must not hold it. Without key material, a write that
 * needs encryption ends in an error before it reaches the database.
 */
#include "OLAnalytics/Core/OLUaDB.h"

#include <algorithm>
#include <cctype>

#include "OLAnalytics/Core/internal/UaDBConnections.h"
#include "OLAnalytics/Core/internal/UaDBRows.h"
#include "OLAnalytics/Core/internal/UaDBStatements.h"
#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/OLUtils.h"

namespace olanalytics {
namespace {

using olcommon::internal::SqliteStatement;

constexpr const char* kStoreErrorDomain = "OLUaDBErrorDomain";
constexpr long kNoKeyCode = 1;

foundation::Error noStoreKey(const char* table) {
  return foundation::Error{kStoreErrorDomain, kNoKeyCode, std::string("no store key: nothing written to ") + table};
}

// Table, column and type names cannot be bound as SQL parameters, so they are joined into the
// statement text, and this check comes first. The lambda takes unsigned char because std::isalnum
// is undefined for negative values, which bytes above 127 can be as plain char.
bool plainIdentifier(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

foundation::Error refusedName(const std::string& name) {
  return foundation::Error{kStoreErrorDomain, 2, "not a plain name for ua.db: '" + name + "'"};
}

std::string currentTimeText() { return std::to_string(olcommon::OLUtils::UTCIntervalMS()); }

// Binds the two version columns that end every insert, from `index` on.
void bindVersions(SqliteStatement& statement, int index) {
  statement.bind(index, olcommon::OLHelper::appVersionString());
  statement.bind(index + 1, std::string_view(olcommon::kLibraryVersion));
}

}  // namespace

OLUaDB::OLUaDB(std::filesystem::path file, OpenHook beforeOpen)
    : connections_(std::make_unique<internal::UaDBConnections>(std::move(file), std::move(beforeOpen))) {}

// Defined here because the header only forward-declares UaDBConnections, and unique_ptr needs the
// complete type to delete it.
OLUaDB::~OLUaDB() = default;

OLUaDB& OLUaDB::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  // The once-flag and the store live in the same layer object, so they share a lifetime. If
  // construction throws, the flag stays unset and the next call tries again.
  std::call_once(layer.storeOnce,
                 [&] { layer.store = std::make_unique<OLUaDB>(olcommon::OLFileUtility::uaDBFilePath()); });
  return *layer.store;
}

void OLUaDB::closeDB() {
  std::lock_guard lock(mutex_);
  connections_->close();
}

void OLUaDB::resetDB() {
  std::lock_guard lock(mutex_);
  connections_->reset();
}

bool OLUaDB::existColumnName(const std::string& column, const std::string& table) {
  std::lock_guard lock(mutex_);
  bool found = false;
  foundation::Result<void> listed = connections_->query(
      "SELECT name FROM pragma_table_info(?)", [&](SqliteStatement& s) { s.bind(1, table); },
      [&](const SqliteStatement& s) { found = found || s.textColumn(0) == column; });
  return listed && found;
}

foundation::Result<void> OLUaDB::runSql(std::string_view sql) {
  std::lock_guard lock(mutex_);
  return connections_->run(sql);
}

foundation::Result<void> OLUaDB::verifyTable(std::size_t index, const std::string& table) {
  if (!plainIdentifier(table)) return refusedName(table);
  const internal::TableDefinition& definition = internal::kTables[index];
  std::string sql = definition.create;
  const std::string own = std::string("EXISTS ") + definition.name + " (";
  // For index 0 and the table "copy", "EXISTS __sd (" becomes "EXISTS copy (". The definition must
  // contain that exact piece, spacing included: otherwise find gives npos and replace throws
  // std::out_of_range.
  sql.replace(sql.find(own), own.size(), "EXISTS " + table + " (");
  return runSql(sql);
}

// The indexes here and in the three methods below must match the order of internal::kTables:
// sessions, events, errors, session starts.
foundation::Result<void> OLUaDB::verifySDTableWithName(const std::string& table) { return verifyTable(0, table); }

foundation::Result<void> OLUaDB::verifyETTableWithName(const std::string& table) { return verifyTable(1, table); }

foundation::Result<void> OLUaDB::verifyERTableWithName(const std::string& table) { return verifyTable(2, table); }

foundation::Result<void> OLUaDB::verifySTTableWithName(const std::string& table) { return verifyTable(3, table); }

foundation::Result<void> OLUaDB::alertColumnName(const std::string& column, const std::string& type,
                                                 const std::string& table) {
  // The type is held to the same rule, so "INTEGER" passes, while "VARCHAR(10)" and "TEXT NOT
  // NULL" are refused.
  for (const std::string* name : {&column, &type, &table}) {
    if (!plainIdentifier(*name)) return refusedName(*name);
  }
  return runSql("ALTER TABLE " + table + " ADD " + column + " " + type);
}

std::optional<std::string> OLUaDB::AESEncryptData(std::string_view text) const {
  std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  return cipher ? cipher->encrypt(text) : std::nullopt;
}

std::string OLUaDB::AESDecryptData(std::string_view base64) const {
  std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  return cipher ? cipher->decrypt(base64) : std::string();
}

std::optional<std::string> OLUaDB::getAESKey() {
  std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  if (!cipher) return std::nullopt;
  return cipher->key();
}

foundation::Result<void> OLUaDB::insertErrorToErTable(const std::string& sid, std::string_view context) {
  // Encrypting before the lock keeps other threads from waiting on cipher work.
  const std::optional<std::string> sealed = AESEncryptData(context);
  if (!sealed) return noStoreKey(kErrorTable);
  std::lock_guard lock(mutex_);
  return connections_->run(internal::kInsertError, [&](SqliteStatement& s) {
    s.bind(1, sid);
    s.bind(2, *sealed);
    bindVersions(s, 3);
  });
}

foundation::Result<void> OLUaDB::insertEventToErTable(const std::string& sid, std::string_view eventId,
                                                      std::string_view event, std::string_view type) {
  // Takes no lock itself, since the batch insert does.
  return insertEventsToEtTable({EventRow{sid, std::string(eventId), std::string(event), std::string(type)}});
}

foundation::Result<void> OLUaDB::insertEventsToEtTable(const std::vector<EventRow>& rows) {
  // Comes before the key check, so an empty batch succeeds even without key material.
  if (rows.empty()) return {};
  // One cipher serves the whole batch, so its rows are all encrypted under the same key.
  const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  if (!cipher) return noStoreKey(kEventTable);
  std::lock_guard lock(mutex_);
  return connections_->transaction([&]() -> foundation::Result<void> {
    // The kind is nearly always the same text, and its ciphertext with it.
    std::string lastType;
    std::optional<std::string> sealedType;
    for (const EventRow& row : rows) {
      // The empty optional forces encryption for the first row, even when its type is empty and so
      // equals the initial lastType. For the types ekv, ekv, gkv, this branch runs twice.
      if (!sealedType || row.type != lastType) {
        lastType = row.type;
        sealedType = cipher->encrypt(row.type);
      }
      const std::optional<std::string> sealedId = cipher->encrypt(row.eventId);
      const std::optional<std::string> sealedEvent = cipher->encrypt(row.event);
      if (!sealedId || !sealedEvent || !sealedType) return noStoreKey(kEventTable);
      foundation::Result<void> inserted = connections_->run(internal::kInsertEvent, [&](SqliteStatement& s) {
        s.bind(1, row.sessionId);
        s.bind(2, *sealedId);
        s.bind(3, *sealedEvent);
        s.bind(4, *sealedType);
        bindVersions(s, 5);
      });
      if (!inserted) return inserted;
    }
    return {};
  });
}

foundation::Result<void> OLUaDB::insertSessionToSdTable(const std::string& sid, const std::string& st) {
  std::lock_guard lock(mutex_);
  // The check and the write that depends on it share one lock, so no other thread can change the
  // row between them.
  foundation::Result<bool> closedRowExists = checkBeginSessionExistLocked(sid, st);
  if (!closedRowExists) return closedRowExists.error();
  // The Result itself tests only whether the query succeeded; the answer is in value().
  if (closedRowExists.value()) {
    return connections_->run(internal::kUpdateSessionStart, [&](SqliteStatement& s) {
      s.bind(1, st);
      s.bind(2, sid);
    });
  }
  return connections_->run(internal::kInsertSession, [&](SqliteStatement& s) {
    s.bind(1, sid);
    s.bind(2, st);
    bindVersions(s, 3);
  });
}

// The statement passed in must take the encrypted list as parameter 1 and the session id as
// parameter 2. Encryption comes first, so a missing key does not leave a new, empty session row
// behind.
foundation::Result<void> OLUaDB::updateSessionColumn(const char* sql, const std::string& sid, std::string_view list) {
  const std::optional<std::string> sealed = AESEncryptData(list);
  if (!sealed) return noStoreKey(kSessionTable);
  std::lock_guard lock(mutex_);
  foundation::Result<std::int64_t> rows = internal::countRows(*connections_, internal::kCountSession, {sid});
  if (!rows) return rows.error();
  if (rows.value() < 1) {
    // A list for a session without a row starts the row now.
    foundation::Result<void> started = connections_->run(internal::kInsertSession, [&](SqliteStatement& s) {
      s.bind(1, sid);
      s.bind(2, currentTimeText());
      bindVersions(s, 3);
    });
    if (!started) return started;
  }
  return connections_->run(sql, [&](SqliteStatement& s) {
    s.bind(1, *sealed);
    s.bind(2, sid);
  });
}

foundation::Result<void> OLUaDB::insertPageToSdTable(const std::string& sid, std::string_view page) {
  return updateSessionColumn(internal::kUpdatePages, sid, page);
}

foundation::Result<void> OLUaDB::insertAutoPageToSdTable(const std::string& sid, std::string_view page) {
  return updateSessionColumn(internal::kUpdateAutoPages, sid, page);
}

foundation::Result<void> OLUaDB::insertLocationToSdTable(const std::string& sid, std::string_view location) {
  return updateSessionColumn(internal::kUpdateLocation, sid, location);
}

foundation::Result<void> OLUaDB::insertSessionEndToSdTable(const std::string& sid, const std::string& et,
                                                           const SessionEndColumns& columns) {
  std::lock_guard lock(mutex_);
  foundation::Result<std::int64_t> rows = internal::countRows(*connections_, internal::kCountSession, {sid});
  if (!rows) return rows.error();
  // An end for an unknown session counts as success and creates no row, unlike a list update.
  if (rows.value() < 1) return {};
  const bool runTime = !columns.runTime.empty();
  const std::string sql =
      internal::sessionEndStatement(columns.superProperties.has_value(), columns.preProperties.has_value(), runTime);
  return connections_->run(sql, [&](SqliteStatement& s) {
    // The bind order must follow the columns sessionEndStatement includes. With only
    // pre-properties and run time present, the end time is 1, those two are 2 and 3, and the
    // session id is 4; with all of them, the id is 5.
    int index = 1;
    s.bind(index++, et);
    if (columns.superProperties) s.bind(index++, *columns.superProperties);
    if (columns.preProperties) s.bind(index++, *columns.preProperties);
    if (runTime) s.bind(index++, columns.runTime);
    s.bind(index, sid);
  });
}

foundation::Result<void> OLUaDB::insertSessionToStTable(const std::string& sid, const std::string& st,
                                                        std::string_view property) {
  // An empty id is skipped as a success, so the caller cannot tell it from a stored row.
  if (sid.empty()) return {};
  std::lock_guard lock(mutex_);
  return connections_->run(internal::kInsertSessionStart, [&](SqliteStatement& s) {
    s.bind(1, sid);
    s.bind(2, st);
    s.bind(3, property);
    bindVersions(s, 4);
  });
}

}  // namespace olanalytics
