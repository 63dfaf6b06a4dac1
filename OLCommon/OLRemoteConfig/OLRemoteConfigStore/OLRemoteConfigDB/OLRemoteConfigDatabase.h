#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"
#include "platform/foundation/Error.h"

struct sqlite3;
struct sqlite3_stmt;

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
  // Runs several statements without arguments; `eachRow` sees each result row as column -> text
  // (nothing for NULL) and stops the batch by answering non-zero.
  using BatchRow = std::map<std::string, std::optional<std::string>>;
  foundation::Result<void> executeStatements(std::string_view sql,
                                             const std::function<int(const BatchRow&)>& eachRow = {});

  // "begin exclusive transaction", "commit transaction", "rollback transaction".
  foundation::Result<void> beginTransaction();
  foundation::Result<void> commit();
  foundation::Result<void> rollback();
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

  const std::optional<std::string> databasePath_;
  std::unique_ptr<sqlite3, Close> db_;
  std::set<OLRemoteConfigResultSet*> openResultSets_;
  std::optional<std::map<std::string, std::vector<std::shared_ptr<OLRemoteConfigStatement>>, std::less<>>>
      cachedStatements_;
  bool shouldCacheStatements_ = false;
  bool logsErrors_ = true;
  bool traceExecution_ = false;
  bool isOpen_ = false;
  bool isInTransaction_ = false;
  mutable bool isExecutingStatement_ = false;
  double maxBusyRetryTimeInterval_ = 2.0;
  double startBusyRetryTime_ = 0;
};

}  // namespace olcommon
