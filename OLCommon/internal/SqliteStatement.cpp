/*
 * Opens SQLite connections, prepares and steps statements, and turns SQLite's result codes into
 * errors that the stores can sort into damage and other failures. A connection from openDatabase
 * reports extended codes, and primaryCode cuts them back where the broad kind is enough. A
 * statement is prepared, bound and stepped in that order; a failed bind is remembered in the
 * statement and comes out at the next step. The connection is borrowed by its statements, so its
 * owner must keep it while they are in use.
 */
#include "OLCommon/internal/SqliteStatement.h"

#include <system_error>
#include <vector>

#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"

namespace olcommon::internal {

// The v2 close accepts statements that are not finalised yet: SQLite then frees the connection
// after the last of them, so the order in which the handles go does not matter here.
void SqliteClose::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

foundation::Error sqliteError(sqlite3* connection, std::string_view context) {
  // SQLite gives no handle at all when it cannot allocate one, so a null connection is reported as
  // out of memory. Otherwise call this before anything else uses the connection, since the next
  // call may replace its last error.
  const int code = connection ? sqlite3_extended_errcode(connection) : SQLITE_NOMEM;
  const std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
  return foundation::Error{kSQLiteErrorDomain, code, std::string(context) + ": " + message, message};
}

// An extended code carries its primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779
// & 0xff is 11, SQLITE_CORRUPT.
int primaryCode(const foundation::Error& error) { return static_cast<int>(error.code & 0xff); }

bool isDamagedDatabase(const foundation::Error& error) {
  if (error.domain == kStoreDamageErrorDomain) return true;
  if (error.domain != kSQLiteErrorDomain) return false;
  const int code = primaryCode(error);
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

std::optional<std::filesystem::path> foreignDatabaseFile(const std::filesystem::path& file) {
  std::vector<std::string> names = {file.string()};
  for (const char* suffix : kDatabaseCompanionSuffixes) names.push_back(file.string() + suffix);
  for (const std::string& name : names) {
    std::error_code error;
    // The status is that of the name itself, not of a link's target, so a link to a regular file
    // counts as foreign and so does a dangling one. A name whose status cannot be read is passed
    // over.
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return name;
  }
  return std::nullopt;
}

bool hasForeignDatabaseFile(const std::filesystem::path& file) {
  const std::optional<std::filesystem::path> foreign = foreignDatabaseFile(file);
  if (!foreign) return false;
  logLiteral(kLogComponentCommon, kLogFlagError, "%@ is not a regular file; the store's files are replaced.",
             foreign->filename().string());
  return true;
}

void removeDatabaseFiles(const std::filesystem::path& file) {
  OLFileUtility::removeFile(file);
  for (const char* suffix : kDatabaseCompanionSuffixes) OLFileUtility::removeFile(file.string() + suffix);
}

foundation::Result<SqliteConnection> openDatabase(const std::filesystem::path& file, bool readOnly) {
  sqlite3* raw = nullptr;
  // NOFOLLOW makes SQLite refuse a symbolic link. NOMUTEX leaves out the connection's own lock, so
  // two threads must not use one connection at the same time.
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  const int status = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // SQLite usually hands back a handle even when the open fails. Owning it before the status is
  // looked at closes it on the failure path too, after sqliteError has read its message.
  SqliteConnection connection(raw);
  if (status != SQLITE_OK) return sqliteError(raw, "open " + file.string());
  sqlite3_extended_result_codes(raw, 1);
  return connection;
}

foundation::Result<SqliteStatement> SqliteStatement::prepare(sqlite3* connection, std::string_view sql,
                                                             std::string_view& rest) {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, &tail) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return sqliteError(connection, sql);
  }
  // SQLite compiles just the first statement and points the tail behind it. For "A; B" the rest is
  // " B", a view into the caller's text that is valid as long as that text.
  rest = tail ? sql.substr(static_cast<std::size_t>(tail - sql.data())) : std::string_view();
  return SqliteStatement(connection, statement, std::string(sql));
}

foundation::Result<SqliteStatement> SqliteStatement::prepare(sqlite3* connection, std::string_view sql) {
  std::string_view rest;
  return prepare(connection, sql, rest);
}

foundation::Result<SqliteStatement> SqliteStatement::prepareSingle(sqlite3* connection, std::string_view sql) {
  std::string_view rest;
  foundation::Result<SqliteStatement> statement = prepare(connection, sql, rest);
  if (!statement) return statement;
  // Text with nothing to run prepares without error and gives a null statement, so success alone
  // does not prove there is one.
  if (!statement.value().statement_) {
    return foundation::Error{kSQLiteErrorDomain, SQLITE_ERROR, std::string(sql) + ": no statement", "no statement"};
  }
  // What follows prepares to no statement when it is only blanks, semicolons and comments.
  std::string_view after;
  foundation::Result<SqliteStatement> next = prepare(connection, rest, after);
  // The rest is prepared but never stepped, so a second statement is refused without having run.
  // Text that does not compile is refused the same way, with the same message.
  if (next && !next.value().statement_) return statement;
  return foundation::Error{kSQLiteErrorDomain, SQLITE_ERROR, std::string(sql) + ": more than one statement",
                           "more than one statement"};
}

void SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's view may go before the
  // step.
  bound(sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8), index);
}

void SqliteStatement::bind(int index, std::int64_t number) {
  bound(sqlite3_bind_int64(statement_.get(), index, number), index);
}

void SqliteStatement::bound(int status, int index) {
  // Later failures are dropped, so the error names the first value that went wrong.
  if (status == SQLITE_OK || bindFailure_) return;
  const std::string message = sqlite3_errstr(status);
  bindFailure_ = foundation::Error{kSQLiteErrorDomain, status,
                                   sql_ + ": value " + std::to_string(index) + " not bound: " + message, message};
}

int SqliteStatement::parameterCount() const { return sqlite3_bind_parameter_count(statement_.get()); }

foundation::Result<bool> SqliteStatement::step() {
  // Stepping anyway would treat the unbound parameter as NULL and could store it. The failure
  // stays until reset(), so repeated steps fail alike.
  if (bindFailure_) return *bindFailure_;
  const int status = sqlite3_step(statement_.get());
  if (status == SQLITE_ROW) return true;
  if (status == SQLITE_DONE) return false;
  return sqliteError(connection_, sql_);
}

foundation::Result<void> SqliteStatement::run() {
  // Rows are thrown away; an insert or delete normally ends at the first step.
  for (;;) {
    foundation::Result<bool> row = step();
    if (!row) return row.error();
    if (!row.value()) return {};
  }
}

void SqliteStatement::reset() {
  // The result is ignored because sqlite3_reset repeats the error of the last step, which step()
  // has already returned. Resetting alone would keep the old values, so the bindings are cleared
  // as well.
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
  bindFailure_.reset();
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement_.get()); }

std::int64_t SqliteStatement::integerColumn(int index) const { return sqlite3_column_int64(statement_.get(), index); }

int SqliteStatement::columnType(int index) const { return sqlite3_column_type(statement_.get(), index); }

std::string SqliteStatement::columnName(int index) const {
  const char* name = sqlite3_column_name(statement_.get(), index);
  return name ? name : "";
}

std::string SqliteStatement::columnDeclaredType(int index) const {
  const char* type = sqlite3_column_decltype(statement_.get(), index);
  return type ? type : "";
}

std::string SqliteStatement::textColumn(int index) const {
  // The text must be fetched before its length: fetching may convert the value, and the byte count
  // then belongs to the converted text. Using that count also keeps any zero bytes inside the
  // text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), index));
  if (!text) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), index)));
}

foundation::Result<std::int64_t> queryInteger(sqlite3* connection, std::string_view sql) {
  foundation::Result<SqliteStatement> statement = SqliteStatement::prepare(connection, sql);
  if (!statement) return statement.error();
  foundation::Result<bool> row = statement.value().step();
  if (!row) return row.error();
  // Further rows are not read, and the statement is finalised on return.
  return row.value() ? statement.value().integerColumn(0) : 0;
}

}  // namespace olcommon::internal
