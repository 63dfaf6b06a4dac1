#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBFormat.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDateFormatter.h"
#include "platform/foundation/Error.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace olcommon {

class OLRemoteConfigResultSet;
class OLRemoteConfigStatement;

inline constexpr const char* kOLRemoteConfigDatabaseErrorDomain = "OLRemoteConfigDatabase";

// One SQLite connection of the remote configuration, with cached prepared statements and the
// result sets it handed out. Values are always bound to "?" or ":name" parameters.
//
// Failures come back as values: a query gives a result set or an error, an update success or an
// error, both in the domain kOLRemoteConfigDatabaseErrorDomain with SQLite's result code; with
// logsErrors() (the default) they are also logged to the library's system log. The connection
// stays usable after any failure.
//
// One thread at a time: a connection is not shared between threads except through
// OLRemoteConfigDatabaseQueue. A statement started while another one of the same connection is
// still being prepared or run (from inside an SQL function, say) is refused, not run.
class OLRemoteConfigDatabase {
 public:
  // `path`: nothing for an in-memory database, "" for a temporary one on disk.
  static std::unique_ptr<OLRemoteConfigDatabase> databaseWithPath(std::optional<std::string> path);
  // The database at a file URL's path ("file:///dir/x.db", percent-decoded); nothing for another URL.
  static std::unique_ptr<OLRemoteConfigDatabase> databaseWithURL(std::string_view url);
  explicit OLRemoteConfigDatabase(std::optional<std::string> path = std::nullopt);
  // Closes the connection.
  ~OLRemoteConfigDatabase();
  OLRemoteConfigDatabase(const OLRemoteConfigDatabase&) = delete;
  OLRemoteConfigDatabase& operator=(const OLRemoteConfigDatabase&) = delete;

  static std::string sqliteLibVersion();
  static bool isSQLiteThreadSafe();
  // "2.7.5", and the same as a number (0x275).
  static std::string OLRemoteConfigDBUserVersion();
  static std::uint32_t OLRemoteConfigDBVersion();

  // Opens (creating) the file; true at once when already open. Files are never opened through a
  // symbolic link.
  bool open();
  bool openWithFlags(int flags, const std::optional<std::string>& vfs = std::nullopt);
  // Closes every tracked result set and cached statement, finalizes statements leaked on the
  // handle ("Closing leaked statement") and closes the connection.
  void close();
  bool isOpen() const { return isOpen_; }
  // Open and able to read its schema.
  bool goodConnection();
  // Whether open; logs when not.
  bool databaseExists() const;
  sqlite3* sqliteHandle() const { return db_.get(); }
  const std::optional<std::string>& databasePath() const { return databasePath_; }
  // What is handed to SQLite: the path, ":memory:" without one.
  std::string sqlitePath() const;
  // The file URL of the path; nothing without a path.
  std::optional<std::string> databaseURL() const;
  // Stops a running statement; false without a connection.
  bool interrupt();

  // A result set positioned before its first row (read it with next()).
  foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> executeQuery(
      std::string_view sql, const OLRemoteConfigDBArguments& arguments = {});
  foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> executeQueryWithParameterDictionary(
      std::string_view sql, const OLRemoteConfigDBNamedArguments& arguments);
  // Runs one statement that yields no row; a statement that yields one fails.
  foundation::Result<void> executeUpdate(std::string_view sql, const OLRemoteConfigDBArguments& arguments = {});
  foundation::Result<void> executeUpdateWithParameterDictionary(std::string_view sql,
                                                                const OLRemoteConfigDBNamedArguments& arguments);
  // The printf-like forms (OLRemoteConfigDBFormat.h): every specifier binds its argument.
  template <typename... Args>
  foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> executeQueryWithFormat(std::string_view format,
                                                                                      const Args&... arguments) {
    foundation::Result<internal::FormattedSQL> sql =
        internal::formattedSQL(format, {internal::formatArgument(arguments)...});
    if (!sql) return sql.error();
    return executeQuery(sql.value().sql, sql.value().arguments);
  }
  template <typename... Args>
  foundation::Result<void> executeUpdateWithFormat(std::string_view format, const Args&... arguments) {
    foundation::Result<internal::FormattedSQL> sql =
        internal::formattedSQL(format, {internal::formatArgument(arguments)...});
    if (!sql) return sql.error();
    return executeUpdate(sql.value().sql, sql.value().arguments);
  }
  // The arguments of a variadic call, bound in order like the positional forms.
  foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> executeQueryWithVAList(
      std::string_view sql, const OLRemoteConfigDBVAList& arguments) {
    return executeQuery(sql, arguments.values());
  }
  foundation::Result<void> executeUpdateWithVAList(std::string_view sql, const OLRemoteConfigDBVAList& arguments) {
    return executeUpdate(sql, arguments.values());
  }
  // Runs several statements without arguments; `eachRow` sees each result row as column -> text
  // (nothing for NULL) and stops the batch by answering non-zero.
  using BatchRow = std::map<std::string, std::optional<std::string>>;
  foundation::Result<void> executeStatements(std::string_view sql,
                                             const std::function<int(const BatchRow&)>& eachRow = {});

  // "begin exclusive transaction", "begin deferred transaction" (locks taken by the first read or
  // write), "commit transaction", "rollback transaction".
  foundation::Result<void> beginTransaction();
  foundation::Result<void> beginDeferredTransaction();
  foundation::Result<void> commit();
  foundation::Result<void> rollback();
  // Set by a begin; after a commit or roll-back, failed or not, whether SQLite still has the
  // transaction open.
  bool inTransaction() const { return isInTransaction_; }

  std::string lastErrorMessage() const;
  int lastErrorCode() const;
  int lastExtendedErrorCode() const;
  // The last result code is an error (1 to 99).
  bool hadError() const;
  foundation::Error lastError() const;
  // An error with `message`, coded by the connection's last result code unless `code` is given.
  foundation::Error errorWithMessage(std::string message, std::optional<int> code = std::nullopt) const;
  // 0 while a statement is running.
  std::int64_t lastInsertRowId();
  int changes();

  // How long a busy (locked) database is retried, in seconds; 0 or less fails at once.
  double maxBusyRetryTimeInterval() const { return maxBusyRetryTimeInterval_; }
  void setMaxBusyRetryTimeInterval(double seconds);
  // The older busy setting: logs that it no longer works, answers -1 and changes nothing.
  int busyRetryTimeout(std::source_location where = std::source_location::current()) const;
  void setBusyRetryTimeout(int timeout, std::source_location where = std::source_location::current());

  // Kept for callers; the database never reads it.
  bool checkedOut() const { return checkedOut_; }
  void setCheckedOut(bool value) { checkedOut_ = value; }
  // A debugging aid: a statement that does not prepare is logged whatever logsErrors says, and
  // its call fails; the process goes on.
  bool crashOnErrors() const { return crashOnErrors_; }
  void setCrashOnErrors(bool value) { crashOnErrors_ = value; }

  // With a date format, dates are bound as its text and result sets read dates through it;
  // without one they are seconds since 1970.
  static OLRemoteConfigDateFormatter storeableDateFormat(std::string format) {
    return OLRemoteConfigDateFormatter(std::move(format));
  }
  void setDateFormat(std::optional<OLRemoteConfigDateFormatter> format) { dateFormat_ = std::move(format); }
  bool hasDateFormatter() const { return dateFormat_.has_value(); }
  // Nothing without a date format (or for text it does not read).
  std::optional<OLRemoteConfigDBDate> dateFromString(std::string_view text) const;
  std::optional<std::string> stringFromDate(const OLRemoteConfigDBDate& date) const;

  // Pass-throughs for SQL functions a caller registers on sqliteHandle() (the database registers
  // none): arguments read, results set. Data and text results are copied by SQLite.
  static int valueType(sqlite3_value* value);
  static std::int32_t valueInt(sqlite3_value* value);
  static std::int64_t valueLong(sqlite3_value* value);
  static double valueDouble(sqlite3_value* value);
  // Nothing for NULL or a zero-length blob.
  static std::optional<OLRemoteConfigDBData> valueData(sqlite3_value* value);
  // Nothing for NULL.
  static std::optional<std::string> valueString(sqlite3_value* value);
  static void resultNullInContext(sqlite3_context* context);
  static void resultInt(std::int32_t value, sqlite3_context* context);
  static void resultLong(std::int64_t value, sqlite3_context* context);
  static void resultDouble(double value, sqlite3_context* context);
  static void resultData(const OLRemoteConfigDBData& value, sqlite3_context* context);
  static void resultString(std::string_view value, sqlite3_context* context);
  static void resultError(std::string_view message, sqlite3_context* context);
  static void resultErrorCode(int code, sqlite3_context* context);
  static void resultErrorNoMemoryInContext(sqlite3_context* context);
  static void resultErrorTooBigInContext(sqlite3_context* context);

  bool shouldCacheStatements() const { return shouldCacheStatements_; }
  void setShouldCacheStatements(bool value);
  void clearCachedStatements();
  bool hasOpenResultSets() const { return !openResultSets_.empty(); }
  void closeOpenResultSets();

  // Logs every statement and its arguments.
  bool traceExecution() const { return traceExecution_; }
  void setTraceExecution(bool value) { traceExecution_ = value; }
  bool logsErrors() const { return logsErrors_; }
  void setLogsErrors(bool value) { logsErrors_ = value; }

  // "<OLRemoteConfigDatabase: 0x...>"
  std::string description() const;

 private:
  friend class OLRemoteConfigResultSet;
  struct Close {
    void operator()(sqlite3* connection) const;
  };
  enum class Use { query, update };
  struct PreparedUse;

  std::shared_ptr<OLRemoteConfigStatement> cachedStatementForQuery(std::string_view sql) const;
  void setCachedStatement(const std::shared_ptr<OLRemoteConfigStatement>& statement, std::string_view sql);
  void resultSetDidClose(OLRemoteConfigResultSet* resultSet) { openResultSets_.erase(resultSet); }
  void installBusyHandler();
  static int busyHandler(void* database, int count);
  void closeConnection(sqlite3* connection) const;

  // What the query and update cores share: the use refused, or a statement with its arguments bound.
  std::optional<foundation::Error> refusedUse() const;
  foundation::Result<PreparedUse> prepareForUse(std::string_view sql, const OLRemoteConfigDBArguments* positional,
                                                const OLRemoteConfigDBNamedArguments* named, Use use);
  int bindArguments(sqlite3_stmt* statement, const OLRemoteConfigDBArguments* positional,
                    const OLRemoteConfigDBNamedArguments* named, Use use) const;
  foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> queryCore(
      std::string_view sql, const OLRemoteConfigDBArguments* positional, const OLRemoteConfigDBNamedArguments* named);
  foundation::Result<void> updateCore(std::string_view sql, const OLRemoteConfigDBArguments* positional,
                                      const OLRemoteConfigDBNamedArguments* named);
  foundation::Error stepFailure(int status, std::string_view sql);
  void logQueryFailure(std::string_view sql) const;
  // A date as the date format stores it; other values as they are.
  OLRemoteConfigDBValue storedForm(const OLRemoteConfigDBValue& value) const;

  const std::optional<std::string> databasePath_;
  std::unique_ptr<sqlite3, Close> db_;
  std::set<OLRemoteConfigResultSet*> openResultSets_;
  std::optional<std::map<std::string, std::vector<std::shared_ptr<OLRemoteConfigStatement>>, std::less<>>>
      cachedStatements_;
  bool shouldCacheStatements_ = false;
  bool logsErrors_ = true;
  bool traceExecution_ = false;
  bool checkedOut_ = false;
  bool crashOnErrors_ = false;
  std::optional<OLRemoteConfigDateFormatter> dateFormat_;
  bool isOpen_ = false;
  bool isInTransaction_ = false;
  mutable bool isExecutingStatement_ = false;
  double maxBusyRetryTimeInterval_ = 2.0;
  double startBusyRetryTime_ = 0;
};

}  // namespace olcommon
