/*
 * Stores rows in one SQLite table, with context and header encrypted, and hands them back oldest
 * first. Loading does not remove a row: the caller deletes it by its id afterwards, and until then
 * the next load returns the same one. A row that cannot be read is removed during loading so that
 * it does not block those behind it. Work on the shared connection runs under one mutex, while the
 * read-only count uses a copy of the file instead.
 */
#include "OLCommon/OLUcDB.h"

#include <charconv>
#include <utility>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "OLCommon/internal/StoreCopy.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/internal/UcDBConnections.h"

namespace olcommon {
namespace {

using internal::SqliteStatement;

constexpr const char* kInsertRow = "INSERT INTO __ct (__c, __h, __t, __s, __x, __y) VALUES (?, ?, ?, ?, ?, ?)";
// __s holds the insertion time in milliseconds; the id settles the order of rows written within
// the same one.
constexpr const char* kOldestRow = "SELECT id, __c, __h, __t, __x, __y FROM __ct ORDER BY __s, id LIMIT 1";
constexpr const char* kDeleteRow = "DELETE FROM __ct WHERE id = ?";
constexpr const char* kDeleteRows = "DELETE FROM __ct";
constexpr const char* kCountRows = "SELECT COUNT(*) FROM __ct";
constexpr const char* kColumnNames = "SELECT name FROM pragma_table_info(?)";

// The whole text must be a number within 64 bits: "17" gives 17, while "17x" and an empty text
// give nothing.
std::optional<std::int64_t> rowId(const std::string& text) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

// These are the column positions in kOldestRow, from 0 on, so both must change together.
enum CachedColumn { kId, kContext, kHeader, kType, kPath, kVersion };

// A text column, or why it cannot be read.
foundation::Result<std::string> plainColumn(const SqliteStatement& row, int index) {
  if (std::optional<std::string> damage = internal::textDamage(row, index)) return internal::foundDamage(*damage);
  return row.textColumn(index);
}

// An encrypted column decrypted, or why it cannot be read. JSON that does not parse is the
// replay's to leave out.
foundation::Result<std::string> sealedColumn(const SqliteStatement& row, int index,
                                             const std::optional<OLStoreCipher>& cipher) {
  foundation::Result<std::string> stored = plainColumn(row, index);
  // An empty column is passed on as empty and needs no key.
  if (!stored || stored.value().empty()) return stored;
  if (!cipher) return internal::foundDamage(row.columnName(index) + " does not decrypt");
  return internal::openSealed(*cipher, stored.value(), row.columnName(index));
}

// The row a select of kOldestRow stands on, or why it cannot be replayed.
foundation::Result<OLUcDB::CachedRow> readCachedRow(const SqliteStatement& row, const std::optional<OLStoreCipher>& cipher) {
  OLUcDB::CachedRow cached;
  // The id travels as text; clearDataInTable and removeDamagedRow parse it back with rowId.
  cached.id = std::to_string(row.integerColumn(kId));
  // Each pair joins a column with the field it fills. The first column that fails ends the read,
  // and the partly filled row is dropped.
  for (const auto& [column, text] : {std::pair{kContext, &cached.context}, std::pair{kHeader, &cached.header}}) {
    foundation::Result<std::string> read = sealedColumn(row, column, cipher);
    if (!read) return read.error();
    *text = std::move(read).value();
  }
  for (const auto& [column, text] :
       {std::pair{kType, &cached.type}, std::pair{kPath, &cached.path}, std::pair{kVersion, &cached.version}}) {
    foundation::Result<std::string> read = plainColumn(row, column);
    if (!read) return read.error();
    *text = std::move(read).value();
  }
  return cached;
}

// One statement with a value for each of its parameters.
foundation::Result<void> runStatement(sqlite3* db, std::string_view sql, const std::vector<OLUcDB::SqlValue>& values) {
  foundation::Result<SqliteStatement> statement = SqliteStatement::prepareSingle(db, sql);
  if (!statement) return statement.error();
  const int parameters = statement.value().parameterCount();
  // The count is checked because SQLite treats an unbound parameter as NULL and would run the
  // statement anyway. std::cmp_not_equal compares the signed and the unsigned count by value.
  if (std::cmp_not_equal(parameters, values.size())) {
    return foundation::Error{internal::kSQLiteErrorDomain, SQLITE_RANGE,
                             std::string(sql) + ": " + std::to_string(values.size()) + " values for " +
                                 std::to_string(parameters) + " parameters",
                             "wrong number of values"};
  }
  int index = 0;
  for (const OLUcDB::SqlValue& value : values) {
    // SQLite counts parameters from 1, hence the increment before use.
    std::visit([&](const auto& v) { statement.value().bind(++index, v); }, value);
  }
  return statement.value().run();
}

// Returns false so that a failing operation can log and give its result in one return statement.
template <typename... Arguments>
bool logged(const char* key, const Arguments&... arguments) {
  logKeyed(kLogComponentCommon, kLogFlagError, LogKey(key), arguments...);
  return false;
}

}  // namespace

OLUcDB::OLUcDB(std::filesystem::path file) : connections_(std::make_unique<Connections>(std::move(file))) {}

// Defined where Connections is a complete type, which the unique_ptr needs to delete it.
OLUcDB::~OLUcDB() = default;

OLUcDB& OLUcDB::sharedInstance() {
  internal::EnvelopeLayer& layer = LibraryContext::current().envelopeLayer();
  return internal::madeOnce(layer.ucDBOnce, layer.ucDB, [] { return std::make_unique<OLUcDB>(OLFileUtility::ucDBFilePath()); });
}

bool OLUcDB::verifyCTTableWithName(const std::string& table) {
  std::lock_guard lock(mutex_);
  // Another table name stops at the first test, so no SQL runs for it and only the error is
  // logged.
  return (table == kCacheTable && runLocked(kCreateCacheTable, {})) || logged("analytics_init_error10", table, connections_->file.filename().string());
}

foundation::Result<void> OLUcDB::runSql(LibrarySql sql, const std::vector<SqlValue>& values) {
  std::lock_guard lock(mutex_);
  return runLocked(sql.text(), values);
}

// Expects mutex_ to be held by the caller. The statement lives inside runStatement and is gone
// before connections_ is told of a failure.
foundation::Result<void> OLUcDB::runLocked(std::string_view sql, const std::vector<SqlValue>& values) {
  sqlite3* db = connections_->handle();
  if (!db) return foundation::Error{internal::kSQLiteErrorDomain, SQLITE_CANTOPEN, "uc.db cannot be opened"};
  foundation::Result<void> ran = runStatement(db, sql, values);
  if (!ran) connections_->failed(ran.error());
  return ran;
}

bool OLUcDB::insertToTable(const std::string& table, std::string_view context, std::string_view header,
                           const std::string& type, const std::string& path, const std::string& version) {
  std::lock_guard lock(mutex_);
  const std::optional<OLStoreCipher> cipher = OLStoreCipher::current();
  // Without a cipher the row is refused rather than stored in plain text.
  if (table != kCacheTable || !cipher) return logged("analytics_init_error13", table);
  const std::optional<std::string> sealedContext = cipher->encrypt(context);
  const std::optional<std::string> sealedHeader = cipher->encrypt(header);
  sqlite3* db = connections_->handle();
  // Both texts are sealed before the insert, so a failed encryption leaves no half-filled row.
  if (!sealedContext || !sealedHeader || !db) return logged("analytics_init_error13", table);
  foundation::Result<void> inserted = internal::execute(db, kInsertRow, [&](SqliteStatement& statement) {
    statement.bind(1, *sealedContext);
    statement.bind(2, *sealedHeader);
    statement.bind(3, type);
    statement.bind(4, static_cast<std::int64_t>(OLUtils::UTCIntervalMS()));
    statement.bind(5, path);
    statement.bind(6, version);
  });
  if (inserted) return true;
  connections_->failed(inserted.error());
  return logged("analytics_init_error13", table);
}

std::optional<OLUcDB::CachedRow> OLUcDB::loadEtTable(const std::string& table) {
  std::lock_guard lock(mutex_);
  const std::optional<OLStoreCipher> cipher = OLStoreCipher::current();
  // Each pass returns or removes one damaged row and selects anew. With row 4 damaged and row 5
  // readable, the first pass deletes 4 and the second returns 5.
  for (;;) {
    sqlite3* db = table == kCacheTable ? connections_->handle() : nullptr;
    if (!db) return std::nullopt;
    foundation::Result<SqliteStatement> select = SqliteStatement::prepare(db, kOldestRow);
    // A failed prepare is carried into the step's result, so that one branch below handles both
    // errors.
    foundation::Result<bool> row = select ? select.value().step() : foundation::Result<bool>(select.error());
    if (!row) {
      logged("analytics_init_error12", row.error().cause);
      connections_->failed(row.error());
      return std::nullopt;
    }
    if (!row.value()) return std::nullopt;
    foundation::Result<CachedRow> cached = readCachedRow(select.value(), cipher);
    if (cached) return std::move(cached).value();
    // A row that cannot be replayed would hold back every row after it.
    internal::DamagedRows damaged{kCacheTable};
    damaged.add(select.value().integerColumn(kId), cached.error().localizedDescription);
    // The id has been read by now. Resetting ends the select, so it is no longer reading the table
    // when the row is deleted from it.
    select.value().reset();
    if (foundation::Result<void> removed = internal::removeDamagedRows(db, connections_->file, damaged); !removed) {
      connections_->failed(removed.error());
      // Going on would select the same damaged row again without end.
      return std::nullopt;
    }
  }
}

bool OLUcDB::clearDataInTable(const std::string& table, const std::string& sid) {
  std::lock_guard lock(mutex_);
  const std::optional<std::int64_t> id = rowId(sid);
  // An empty sid means all rows and "17" means that row. Text such as "17x" is refused here;
  // without this test its missing id would pick the statement that deletes everything.
  const bool known = table == kCacheTable && (sid.empty() || id);
  sqlite3* db = known ? connections_->handle() : nullptr;
  if (!db) return logged("analytics_init_error11", table);
  foundation::Result<void> removed = internal::execute(db, id ? kDeleteRow : kDeleteRows, [&](SqliteStatement& statement) {
    if (id) statement.bind(1, *id);
  });
  if (removed) return true;
  connections_->failed(removed.error());
  return logged("analytics_init_error11", table);
}

bool OLUcDB::removeDamagedRow(const std::string& table, const std::string& sid, std::string why) {
  std::lock_guard lock(mutex_);
  const std::optional<std::int64_t> id = rowId(sid);
  // Unlike in clearDataInTable, an empty sid is refused, because damage is recorded for a single
  // row. A database handle here therefore implies that id has a value.
  sqlite3* db = table == kCacheTable && id ? connections_->handle() : nullptr;
  if (!db) return logged("analytics_init_error11", table);
  internal::DamagedRows damaged{kCacheTable};
  damaged.add(*id, std::move(why));
  foundation::Result<void> removed = internal::removeDamagedRows(db, connections_->file, damaged);
  if (!removed) connections_->failed(removed.error());
  return removed.ok();
}

std::int64_t OLUcDB::rowCountInTable(const std::string& table) {
  std::lock_guard lock(mutex_);
  sqlite3* db = table == kCacheTable ? connections_->handle() : nullptr;
  if (!db) return 0;
  foundation::Result<std::int64_t> count = internal::queryInteger(db, kCountRows);
  if (count) return count.value();
  // The caller gets 0 for a failed count as well as for an empty table; only the log tells them
  // apart.
  logged("analytics_init_error12", count.error().cause);
  connections_->failed(count.error());
  return 0;
}

bool OLUcDB::existColumnName(const std::string& column, const std::string& table) {
  std::lock_guard lock(mutex_);
  sqlite3* db = connections_->handle();
  if (!db) return false;
  foundation::Result<SqliteStatement> names = SqliteStatement::prepare(db, kColumnNames);
  if (!names) return false;
  names.value().bind(1, table);
  // An unknown table yields no rows and a failing step ends the loop, so both answer false. Names
  // are compared with regard to case.
  for (foundation::Result<bool> row = names.value().step(); row && row.value(); row = names.value().step()) {
    if (names.value().textColumn(0) == column) return true;
  }
  return false;
}

std::optional<std::string> OLUcDB::AESEncryptData(std::string_view text) const {
  // The cipher is derived anew on each call, so a changed device value takes effect at once. No
  // connection is used, hence no lock.
  std::optional<OLStoreCipher> cipher = OLStoreCipher::current();
  return cipher ? cipher->encrypt(text) : std::nullopt;
}

std::string OLUcDB::AESDecryptData(std::string_view base64) const {
  std::optional<OLStoreCipher> cipher = OLStoreCipher::current();
  return cipher ? cipher->decrypt(base64) : std::string();
}

void OLUcDB::resetDB() {
  std::lock_guard lock(mutex_);
  connections_->reset();
}

void OLUcDB::closeDB() {
  std::lock_guard lock(mutex_);
  connections_->close();
}

bool OLUcDB::openDB() {
  std::lock_guard lock(mutex_);
  // A null handle means that the database cannot be opened.
  return connections_->handle() != nullptr;
}

foundation::Result<std::int64_t> OLUcDB::countRowsReadOnly(const std::filesystem::path& file) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link to a missing target does not pass for an
  // absent store, which counts as 0 rows.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return 0;
  foundation::Result<internal::StoreCopy> copy = internal::StoreCopy::of(file);
  if (!copy) return copy.error();
  // The shape is checked first, so that the count runs only on a store with the expected table.
  if (foundation::Result<void> checked = internal::checkStore(copy.value().db(), kCacheTableShape); !checked) {
    return checked.error();
  }
  return internal::queryInteger(copy.value().db(), kCountRows);
}

}  // namespace olcommon
