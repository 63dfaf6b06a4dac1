/*
 * Opens, configures and closes one SQLite connection and keeps the state that hangs on it: the
 * cached prepared statements, the open result sets, the transaction flag and the busy-retry clock.
 * Callers open first, then run statements through executeQuery and executeUpdate, which the
 * transaction methods and goodConnection also use. Closing runs in the reverse order of
 * dependence: statements and result sets go before the handle they were made from. Lock waits are
 * handled by a callback that SQLite calls with a pointer to this object.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <chrono>
#include <random>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigResultSet.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigStatement.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"
#include "OLCommon/internal/SqliteStatement.h"

namespace olcommon {
namespace {

using internal::remoteConfigDBLog;

// The steady clock never jumps when the system time is set, so a busy wait can be neither cut
// short nor stretched by such a change.
double secondsOnSteadyClock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// 50 to 99 milliseconds.
int busyRetrySleepMilliseconds() {
  // One generator per thread needs no lock. Random lengths keep two waiting connections from
  // retrying in step.
  thread_local std::minstd_rand generator{std::random_device{}()};
  return 50 + std::uniform_int_distribution<int>(0, 49)(generator);
}

}  // namespace

void OLRemoteConfigDatabase::Close::operator()(sqlite3* connection) const { internal::SqliteClose()(connection); }

std::unique_ptr<OLRemoteConfigDatabase> OLRemoteConfigDatabase::databaseWithPath(std::optional<std::string> path) {
  return std::make_unique<OLRemoteConfigDatabase>(std::move(path));
}

// Only stores the path; no connection exists until open() or openWithFlags(). The assert is gone
// in builds with NDEBUG.
OLRemoteConfigDatabase::OLRemoteConfigDatabase(std::optional<std::string> path) : databasePath_(std::move(path)) {
  assert(sqlite3_threadsafe());
}

// Closing here also clears parentDB_ in result sets that outlive the database, so they keep no
// pointer to a destroyed object.
OLRemoteConfigDatabase::~OLRemoteConfigDatabase() { close(); }

std::string OLRemoteConfigDatabase::sqliteLibVersion() { return sqlite3_libversion(); }

bool OLRemoteConfigDatabase::isSQLiteThreadSafe() { return sqlite3_threadsafe() != 0; }

std::string OLRemoteConfigDatabase::OLRemoteConfigDBUserVersion() { return "2.7.5"; }

std::uint32_t OLRemoteConfigDatabase::OLRemoteConfigDBVersion() {
  // Computed once, on the first call. The dots are dropped and the digits read as hexadecimal:
  // "2.7.5" becomes "275", which is 0x275 or 629. A two-part "2.7" would first become "2.7.0" and
  // give 0x270, so both forms have three digits.
  static const std::uint32_t version = [] {
    std::string text = OLRemoteConfigDBUserVersion();
    if (std::count(text.begin(), text.end(), '.') < 2) text += ".0";
    std::erase(text, '.');
    std::uint32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number, 16);
    return number;
  }();
  return version;
}

std::string OLRemoteConfigDatabase::sqlitePath() const { return databasePath_ ? *databasePath_ : ":memory:"; }

std::string OLRemoteConfigDatabase::description() const {
  return internal::objectDescription("OLRemoteConfigDatabase", this);
}

bool OLRemoteConfigDatabase::open() { return openWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

bool OLRemoteConfigDatabase::openWithFlags(int flags, const std::optional<std::string>& vfs) {
  if (isOpen_) return true;
  if (db_) close();
  sqlite3* connection = nullptr;
  const int status = sqlite3_open_v2(sqlitePath().c_str(), &connection, flags | SQLITE_OPEN_NOFOLLOW,
                                     vfs ? vfs->c_str() : nullptr);
  // SQLite can hand back a handle even when opening fails. Taking ownership before the status is
  // checked lets the reset below close it.
  db_.reset(connection);
  if (status != SQLITE_OK) {
    remoteConfigDBLog("error opening!: " + std::to_string(status));
    db_.reset();
    return false;
  }
  // An interval set before opening had no connection to act on, so it is applied here.
  if (maxBusyRetryTimeInterval_ > 0) installBusyHandler();
  isOpen_ = true;
  return true;
}

void OLRemoteConfigDatabase::close() {
  clearCachedStatements();
  closeOpenResultSets();
  if (!db_) return;
  // release() empties db_ first, so the handle is closed by closeConnection alone and not a second
  // time by the deleter.
  closeConnection(db_.release());
  isOpen_ = false;
}

void OLRemoteConfigDatabase::closeConnection(sqlite3* connection) const {
  int status = sqlite3_close(connection);
  if (status == SQLITE_BUSY || status == SQLITE_LOCKED) {
    bool leaked = false;
    // sqlite3_close refuses while statements are unfinalized. Passing nullptr asks for the first
    // remaining statement each time, which stays valid because the previous one has just been
    // finalized.
    while (sqlite3_stmt* statement = sqlite3_next_stmt(connection, nullptr)) {
      remoteConfigDBLog("Closing leaked statement");
      sqlite3_finalize(statement);
      leaked = true;
    }
    if (leaked) status = sqlite3_close(connection);
    // Still busy: the handle is left to SQLite to close once its last user is done.
    if (status == SQLITE_BUSY || status == SQLITE_LOCKED) sqlite3_close_v2(connection);
  } else if (status != SQLITE_OK) {
    remoteConfigDBLog("error closing!: " + std::to_string(status));
  }
}

bool OLRemoteConfigDatabase::databaseExists() const {
  if (!isOpen_) remoteConfigDBLog("The OLRemoteConfigDatabase " + description() + " is not open.");
  return isOpen_;
}

bool OLRemoteConfigDatabase::goodConnection() {
  if (!isOpen_) return false;
  // SQLite reads the file lazily, so a successful open proves little. Preparing this query makes
  // it read the schema, which fails for a file that is not a database.
  auto names = executeQuery("select name from sqlite_master where type='table'");
  if (!names) return false;
  names.value()->close();
  return true;
}

bool OLRemoteConfigDatabase::interrupt() {
  // There is no check for a running statement here, since a running statement is what this call is
  // meant to stop.
  if (!db_) return false;
  sqlite3_interrupt(db_.get());
  return true;
}

void OLRemoteConfigDatabase::setMaxBusyRetryTimeInterval(double seconds) {
  maxBusyRetryTimeInterval_ = seconds;
  if (!db_) return;
  if (seconds > 0) {
    installBusyHandler();
  } else {
    sqlite3_busy_handler(db_.get(), nullptr, nullptr);
  }
}

// SQLite keeps the raw pointer to this object. The class cannot be copied, so the address stays
// right for as long as the object lives.
void OLRemoteConfigDatabase::installBusyHandler() { sqlite3_busy_handler(db_.get(), &busyHandler, this); }

// Returning 1 makes SQLite try the lock again, 0 makes it give up with a busy error. The first
// call for a lock (count 0) starts the clock and retries without sleeping. The limit is checked
// before each sleep, so the wait can overrun it: with 2.0 seconds, a call at 1.98 may still sleep
// 99 ms and end near 2.08.
int OLRemoteConfigDatabase::busyHandler(void* opaque, int count) {
  auto* database = static_cast<OLRemoteConfigDatabase*>(opaque);
  if (count == 0) {
    database->startBusyRetryTime_ = secondsOnSteadyClock();
    return 1;
  }
  if (secondsOnSteadyClock() - database->startBusyRetryTime_ >= database->maxBusyRetryTimeInterval_) return 0;
  const int requested = busyRetrySleepMilliseconds();
  const int slept = sqlite3_sleep(requested);
  // A SQLite built without usleep rounds up to whole seconds, so a request for 73 ms returns 1000
  // and retries become far rarer.
  if (slept != requested) {
    remoteConfigDBLog("WARNING: Requested sleep of " + std::to_string(requested) +
                      " milliseconds, but SQLite returned " + std::to_string(slept) +
                      ". Maybe SQLite wasn't built with HAVE_USLEEP=1?");
  }
  return 1;
}

void OLRemoteConfigDatabase::setShouldCacheStatements(bool value) {
  shouldCacheStatements_ = value;
  // The other cache methods test whether this optional holds a map, not the flag. Turning caching
  // on twice keeps the statements already stored.
  if (value && !cachedStatements_) cachedStatements_.emplace();
  if (!value) cachedStatements_.reset();
}

std::shared_ptr<OLRemoteConfigStatement> OLRemoteConfigDatabase::cachedStatementForQuery(std::string_view sql) const {
  if (!cachedStatements_) return nullptr;
  const auto found = cachedStatements_->find(sql);
  if (found == cachedStatements_->end()) return nullptr;
  // One SQL text can have several statements, because one still in use cannot serve a second
  // reader. If two are stored and the first is busy, the second is returned; if both are busy, the
  // answer is nullptr.
  for (const std::shared_ptr<OLRemoteConfigStatement>& statement : found->second) {
    if (!statement->inUse()) return statement;
  }
  return nullptr;
}

void OLRemoteConfigDatabase::setCachedStatement(const std::shared_ptr<OLRemoteConfigStatement>& statement,
                                                std::string_view sql) {
  if (!cachedStatements_) return;
  statement->setQuery(std::string(sql));
  (*cachedStatements_)[std::string(sql)].push_back(statement);
}

void OLRemoteConfigDatabase::clearCachedStatements() {
  if (!cachedStatements_) return;
  for (auto& [sql, statements] : *cachedStatements_) {
    for (const std::shared_ptr<OLRemoteConfigStatement>& statement : statements) statement->close();
  }
  // The map is emptied but stays in place, so caching goes on for later statements.
  cachedStatements_->clear();
}

void OLRemoteConfigDatabase::closeOpenResultSets() {
  // The loop erases from openResultSets_, so it walks a copy. Clearing parentDB_ before close()
  // detaches the result set from this database.
  const std::set<OLRemoteConfigResultSet*> open = openResultSets_;
  for (OLRemoteConfigResultSet* resultSet : open) {
    resultSet->parentDB_ = nullptr;
    resultSet->close();
    openResultSets_.erase(resultSet);
  }
}

foundation::Result<void> OLRemoteConfigDatabase::beginTransaction() {
  foundation::Result<void> begun = executeUpdate("begin exclusive transaction");
  // A failed begin leaves the flag alone: a second begin inside a transaction fails, yet the first
  // transaction is still open.
  if (begun) isInTransaction_ = true;
  return begun;
}

foundation::Result<void> OLRemoteConfigDatabase::beginDeferredTransaction() {
  foundation::Result<void> begun = executeUpdate("begin deferred transaction");
  if (begun) isInTransaction_ = true;
  return begun;
}

foundation::Result<void> OLRemoteConfigDatabase::commit() {
  foundation::Result<void> committed = executeUpdate("commit transaction");
  // SQLite turns autocommit off for the length of a transaction. Asking it, rather than trusting
  // the result, keeps the flag true after a commit that failed as busy and can be tried again.
  isInTransaction_ = db_ && !sqlite3_get_autocommit(db_.get());
  return committed;
}

foundation::Result<void> OLRemoteConfigDatabase::rollback() {
  foundation::Result<void> rolledBack = executeUpdate("rollback transaction");
  // SQLite may already have rolled back by itself after a serious error. This statement then
  // fails, but the flag still becomes false.
  isInTransaction_ = db_ && !sqlite3_get_autocommit(db_.get());
  return rolledBack;
}

std::string OLRemoteConfigDatabase::lastErrorMessage() const { return sqlite3_errmsg(db_.get()); }

int OLRemoteConfigDatabase::lastErrorCode() const { return sqlite3_errcode(db_.get()); }

int OLRemoteConfigDatabase::lastExtendedErrorCode() const { return sqlite3_extended_errcode(db_.get()); }

bool OLRemoteConfigDatabase::hadError() const {
  const int code = lastErrorCode();
  // SQLITE_ROW (100) and SQLITE_DONE (101) report progress, so they don't count as errors, while
  // SQLITE_BUSY (5) does.
  return code > SQLITE_OK && code < SQLITE_ROW;
}

foundation::Error OLRemoteConfigDatabase::lastError() const { return errorWithMessage(lastErrorMessage()); }

foundation::Error OLRemoteConfigDatabase::errorWithMessage(std::string message, std::optional<int> code) const {
  return foundation::Error{kOLRemoteConfigDatabaseErrorDomain, code.value_or(lastErrorCode()), std::move(message)};
}

std::int64_t OLRemoteConfigDatabase::lastInsertRowId() {
  if (refusedUse()) return 0;
  return sqlite3_last_insert_rowid(db_.get());
}

int OLRemoteConfigDatabase::changes() {
  if (refusedUse()) return 0;
  return sqlite3_changes(db_.get());
}

}  // namespace olcommon
