#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

// A thin layer over SQLite for the library's stores: connections and statements held by RAII
// handles, values always bound, and failures as foundation::Error with SQLite's extended code.
// Only sources include this header; public headers forward-declare sqlite3.
namespace olcommon::internal {

inline constexpr const char* kSQLiteErrorDomain = "SQLiteErrorDomain";
// A store's own finding that its file is damaged (StoreDamage.h): its code is SQLite's primary one.
inline constexpr const char* kStoreDamageErrorDomain = "StoreDamageErrorDomain";

struct SqliteClose {
  void operator()(sqlite3* connection) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteClose>;

struct SqliteFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqlitePreparedHandle = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

// The connection's last failure: its extended result code and message, after `context`.
foundation::Error sqliteError(sqlite3* connection, std::string_view context);
// The primary result code of an error made by sqliteError (SQLITE_CORRUPT for every kind of it).
int primaryCode(const foundation::Error& error);
// Whether SQLite found the file damaged (an index entry whose row is gone included) or no
// database, or the store found it damaged: a store then replaces its files.
bool isDamagedDatabase(const foundation::Error& error);

// The files SQLite keeps beside a database: its rollback journal, write-ahead log and shared memory.
inline constexpr const char* kDatabaseCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// The database file or a companion beside it that is there as something other than a regular file
// (a symbolic link, a FIFO, a folder): SQLite refuses a link at every open and waits on a FIFO, so
// a store counts it as damage. Nothing when there is none.
std::optional<std::filesystem::path> foreignDatabaseFile(const std::filesystem::path& file);
// The same as a question, with a line when it is so.
bool hasForeignDatabaseFile(const std::filesystem::path& file);
// Removes the database file and its companions, whatever each is; a failure is logged.
void removeDatabaseFiles(const std::filesystem::path& file);

// Opens (and creates) a database for reading and writing, or only reading.
foundation::Result<SqliteConnection> openDatabase(const std::filesystem::path& file, bool readOnly = false);

// One prepared statement on a connection. Bind values (from 1), then step: each step either
// yields a row, reaches the end or fails. The statement is finalised with the object.
class SqliteStatement {
 public:
  // Fails with the connection's error when the text does not prepare.
  static foundation::Result<SqliteStatement> prepare(sqlite3* connection, std::string_view sql);
  // The same, failing too when `sql` holds no statement or more than one (blanks, semicolons and
  // comments may follow it).
  static foundation::Result<SqliteStatement> prepareSingle(sqlite3* connection, std::string_view sql);

  SqliteStatement(SqliteStatement&&) = default;
  SqliteStatement& operator=(SqliteStatement&&) = default;

  // A value that cannot be bound (too large, no such parameter) makes the next step fail.
  void bind(int index, std::string_view text);
  void bind(int index, std::int64_t number);
  int parameterCount() const;
  // Ready to run again, its values unbound: a statement prepared once serves every use.
  void reset();

  // True with a row, false at the end.
  foundation::Result<bool> step();
  // Steps to the end.
  foundation::Result<void> run();

  // Columns of the statement's rows.
  int columnCount() const;
  std::int64_t integerColumn(int index) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int columnType(int index) const;
  std::string columnName(int index) const;
  // The type its table declares for the column ("integer", "TEXT"); empty for an expression.
  std::string columnDeclaredType(int index) const;
  // The column as text; the empty text for NULL.
  std::string textColumn(int index) const;

 private:
  SqliteStatement(sqlite3* connection, sqlite3_stmt* statement, std::string sql)
      : connection_(connection), statement_(statement), sql_(std::move(sql)) {}
  // `rest` gets what follows the first statement.
  static foundation::Result<SqliteStatement> prepare(sqlite3* connection, std::string_view sql, std::string_view& rest);

  // Keeps the first failure to bind, for the next step.
  void bound(int status, int index);

  sqlite3* connection_;
  SqlitePreparedHandle statement_;
  std::string sql_;
  std::optional<foundation::Error> bindFailure_;
};

// Prepares `sql`, lets `bind` bind its values and runs it to the end.
template <typename Bind>
foundation::Result<void> execute(sqlite3* connection, std::string_view sql, Bind bind) {
  foundation::Result<SqliteStatement> statement = SqliteStatement::prepare(connection, sql);
  if (!statement) return statement.error();
  bind(statement.value());
  return statement.value().run();
}

inline foundation::Result<void> execute(sqlite3* connection, std::string_view sql) {
  return execute(connection, sql, [](SqliteStatement&) {});
}

// The first column of the first row as an integer; 0 when there is no row.
foundation::Result<std::int64_t> queryInteger(sqlite3* connection, std::string_view sql);

}  // namespace olcommon::internal
