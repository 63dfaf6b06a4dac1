// The query and update cores of OLRemoteConfigDatabase, their argument binding and the batch runner.
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigResultSet.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigStatement.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/ValueBinding.h"
#include "OLCommon/internal/SqliteStatement.h"

namespace olcommon {

using internal::isDamageCode;
using internal::remoteConfigDBLog;

// What prepareForUse hands to the query and update cores. `fromCache` tells them whether the
// statement still has to be put in the cache; one that was found there is not stored again.
struct OLRemoteConfigDatabase::PreparedUse {
  std::shared_ptr<OLRemoteConfigStatement> statement;
  bool fromCache = false;
};

namespace {

// Runs `work` with the connection's re-entrancy guard `executing` set.
template <typename Work>
auto whileExecuting(bool& executing, Work work) {
  executing = true;
  auto result = work();
  // Failures come back as a Result, so an early return inside `work` still reaches this line and
  // the connection can be used again.
  executing = false;
  return result;
}

}  // namespace

// Both cores ask this before they set the guard; nullopt means go ahead. A call made while an
// update is being stepped, for example from an SQL function that calls back into the same
// connection, is turned away with SQLITE_MISUSE instead of nesting.
std::optional<foundation::Error> OLRemoteConfigDatabase::refusedUse() const {
  if (!databaseExists()) return errorWithMessage("The database is not open.", SQLITE_MISUSE);
  if (isExecutingStatement_) {
    // Logged whatever `logsErrors_` says, while a closed database is only reported through the
    // returned error.
    const std::string message = "The OLRemoteConfigDatabase " + description() + " is currently in use.";
    remoteConfigDBLog(message);
    return errorWithMessage(message, SQLITE_MISUSE);
  }
  return std::nullopt;
}

void OLRemoteConfigDatabase::logQueryFailure(std::string_view sql) const {
  remoteConfigDBLog("DB Query: " + std::string(sql));
}

// Yields a statement that is bound and ready to step, taken from the cache or newly compiled. The
// callers pass either `positional` or `named` and leave the other null. A compile failure returns
// SQLite's own error; a bind count that does not match returns SQLITE_RANGE.
foundation::Result<OLRemoteConfigDatabase::PreparedUse> OLRemoteConfigDatabase::prepareForUse(
    std::string_view sql, const OLRemoteConfigDBArguments* positional, const OLRemoteConfigDBNamedArguments* named,
    Use use) {
  if (traceExecution_) {
    remoteConfigDBLog(description() + (use == Use::query ? " executeQuery: " : " executeUpdate: ") + std::string(sql));
  }
  PreparedUse prepared;
  if (shouldCacheStatements_) prepared.statement = cachedStatementForQuery(sql);
  prepared.fromCache = prepared.statement != nullptr;
  if (prepared.fromCache) {
    // SQLite refuses new bindings on a statement that was stepped and not reset since, so this has
    // to come before bindArguments.
    prepared.statement->resetForReuse();
  } else {
    sqlite3_stmt* raw = nullptr;
    // The size is passed because a string_view need not end in a null byte. With no tail pointer
    // given, only the first statement in `sql` is compiled.
    if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
      foundation::Error error = lastError();
      // `crashOnErrors_` turns these lines on even when `logsErrors_` is off. Codes that
      // isDamageCode accepts are left out of the log here, but the error is still returned.
      if ((logsErrors_ || crashOnErrors_) && !isDamageCode(lastErrorCode())) {
        remoteConfigDBLog("DB Error: " + std::to_string(lastErrorCode()) + " \"" + lastErrorMessage() + "\"");
        logQueryFailure(sql);
        remoteConfigDBLog("DB Path: " + databasePath_.value_or("(null)"));
      }
      if (crashOnErrors_) remoteConfigDBLog("crashOnErrors: the statement does not prepare; the call fails");
      // After a failed prepare `raw` is null, and finalizing null does nothing.
      sqlite3_finalize(raw);
      return error;
    }
    prepared.statement = std::make_shared<OLRemoteConfigStatement>(raw);
  }

  sqlite3_stmt* statement = prepared.statement->statement();
  const int bound = bindArguments(statement, positional, named, use);
  const int expected = sqlite3_bind_parameter_count(statement);
  // For "values (?, ?)" with one argument, `bound` is 1 and `expected` is 2, so the call fails
  // before anything is stepped.
  if (bound == expected) return prepared;

  std::string message = use == Use::query
                            ? "Error: the bind count is not correct for the # of variables (executeQuery)"
                            : "Error: the bind count (" + std::to_string(bound) +
                                  ") is not correct for the # of variables in the query (" + std::to_string(expected) +
                                  ") (" + std::string(sql) + ") (executeUpdate)";
  // A query logs the mismatch unconditionally, an update only when `logsErrors_` is set.
  if (use == Use::query || logsErrors_) remoteConfigDBLog(message);
  // A cached statement stays in the cache, so it is only reset; finalizing it would leave the
  // cache holding a dead handle.
  if (prepared.fromCache) prepared.statement->resetForReuse();
  return errorWithMessage(std::move(message), SQLITE_RANGE);
}

// Returns how many parameters received a value, which prepareForUse compares with the number the
// SQL has. When `named` is given, `positional` is not looked at.
int OLRemoteConfigDatabase::bindArguments(sqlite3_stmt* statement, const OLRemoteConfigDBArguments* positional,
                                          const OLRemoteConfigDBNamedArguments* named, Use use) const {
  int count = 0;
  if (named) {
    for (const auto& [key, value] : *named) {
      // Keys are given without the colon: "a" fills the parameter written ":a" in the SQL.
      const std::string parameter = ":" + key;
      if (traceExecution_) remoteConfigDBLog(parameter + " = " + internal::remoteConfigValueText(value));
      const int index = sqlite3_bind_parameter_index(statement, parameter.c_str());
      // SQLite numbers parameters from 1 and answers 0 for an unknown name. The extra key is
      // skipped without being counted, so it fails nothing by itself; a parameter left without a
      // value shows up as a count that is too low.
      if (index < 1) {
        if (use == Use::query || logsErrors_) remoteConfigDBLog("Could not find index for " + key);
        continue;
      }
      internal::bindRemoteConfigValue(statement, index, storedForm(value));
      ++count;
    }
    return count;
  }
  const int parameters = sqlite3_bind_parameter_count(statement);
  const std::size_t given = positional ? positional->size() : 0;
  // Stops at whichever runs out first, the parameters or the arguments, so neither side is read
  // past its end. A null `positional` counts as no arguments.
  while (count < parameters && static_cast<std::size_t>(count) < given) {
    const OLRemoteConfigDBValue& value = (*positional)[static_cast<std::size_t>(count)];
    if (traceExecution_) remoteConfigDBLog(internal::remoteConfigValueTrace(value));
    // Element 0 goes to parameter 1.
    internal::bindRemoteConfigValue(statement, count + 1, storedForm(value));
    ++count;
  }
  return count;
}

foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> OLRemoteConfigDatabase::executeQuery(
    std::string_view sql, const OLRemoteConfigDBArguments& arguments) {
  return queryCore(sql, &arguments, nullptr);
}

foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> OLRemoteConfigDatabase::executeQueryWithParameterDictionary(
    std::string_view sql, const OLRemoteConfigDBNamedArguments& arguments) {
  return queryCore(sql, nullptr, &arguments);
}

foundation::Result<void> OLRemoteConfigDatabase::executeUpdate(std::string_view sql,
                                                               const OLRemoteConfigDBArguments& arguments) {
  return updateCore(sql, &arguments, nullptr);
}

foundation::Result<void> OLRemoteConfigDatabase::executeUpdateWithParameterDictionary(
    std::string_view sql, const OLRemoteConfigDBNamedArguments& arguments) {
  return updateCore(sql, nullptr, &arguments);
}

// Nothing is stepped here. Rows, and errors that arise only while running, reach the caller
// through the result set.
foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> OLRemoteConfigDatabase::queryCore(
    std::string_view sql, const OLRemoteConfigDBArguments* positional, const OLRemoteConfigDBNamedArguments* named) {
  if (std::optional<foundation::Error> refused = refusedUse()) return *refused;
  return whileExecuting(isExecutingStatement_, [&]() -> foundation::Result<std::unique_ptr<OLRemoteConfigResultSet>> {
    foundation::Result<PreparedUse> prepared = prepareForUse(sql, positional, named, Use::query);
    if (!prepared) return prepared.error();
    std::shared_ptr<OLRemoteConfigStatement> statement = std::move(prepared.value().statement);
    // The statement has to be stored before it is moved into the result set two lines further on.
    // From then on the cache and the result set share it.
    if (!prepared.value().fromCache && shouldCacheStatements_) setCachedStatement(statement, sql);
    statement->setUseCount(statement->useCount() + 1);
    std::unique_ptr<OLRemoteConfigResultSet> resultSet(new OLRemoteConfigResultSet(std::move(statement), this));
    resultSet->setQuery(std::string(sql));
    // The connection notes only a raw pointer; the caller owns the result set.
    openResultSets_.insert(resultSet.get());
    return resultSet;
  });
}

// Runs the statement with a single step, which is enough for SQL that returns no rows, then resets
// or closes it before returning.
foundation::Result<void> OLRemoteConfigDatabase::updateCore(std::string_view sql,
                                                            const OLRemoteConfigDBArguments* positional,
                                                            const OLRemoteConfigDBNamedArguments* named) {
  if (std::optional<foundation::Error> refused = refusedUse()) return *refused;
  return whileExecuting(isExecutingStatement_, [&]() -> foundation::Result<void> {
    foundation::Result<PreparedUse> prepared = prepareForUse(sql, positional, named, Use::update);
    if (!prepared) return prepared.error();
    const std::shared_ptr<OLRemoteConfigStatement>& statement = prepared.value().statement;

    const int status = sqlite3_step(statement->statement());
    std::optional<foundation::Error> failure;
    // The failure is built before the statement is reset or closed, because those calls can change
    // the message that the connection holds.
    if (status != SQLITE_DONE) failure = stepFailure(status, sql);

    // This happens after a failed step too: the statement compiled, so it can serve a later call
    // with the same SQL.
    if (!prepared.value().fromCache && shouldCacheStatements_) setCachedStatement(statement, sql);
    int closing = SQLITE_OK;
    if (shouldCacheStatements_) {
      statement->setUseCount(statement->useCount() + 1);
      // A cached statement is kept for the next call and therefore only reset. Without caching
      // nobody uses it again, so it is closed.
      closing = statement->reset();
    } else {
      closing = statement->close();
    }
    // A code from resetting or closing is only logged; the outcome of the step alone decides what
    // the caller gets.
    if (closing != SQLITE_OK && logsErrors_ && !isDamageCode(closing)) {
      remoteConfigDBLog("Unknown error finalizing or resetting statement (" + std::to_string(closing) + ": " +
                        sqlite3_errstr(closing) + ")");
      logQueryFailure(sql);
    }
    if (failure) return *failure;
    return {};
  });
}

// Turns a step code other than SQLITE_DONE into the error to return and logs it with its SQL. The
// connection's message is read first, while it still belongs to the failed step.
foundation::Error OLRemoteConfigDatabase::stepFailure(int status, std::string_view sql) {
  const std::string detail = "(" + std::to_string(status) + ": " + lastErrorMessage() + ")";
  std::string line;
  foundation::Error error = lastError();
  switch (status) {
    // A row means the SQL returns data, such as a select given to executeUpdate. SQLite does not
    // regard that as an error, so lastError would not describe it and a message of our own
    // replaces it.
    case SQLITE_ROW:
      line = "A executeUpdate is being called with a query string '" + std::string(sql) + "'";
      error = errorWithMessage(line);
      break;
    case SQLITE_INTERRUPT:
      line = "Error calling sqlite3_step. Query was interrupted " + detail + " SQLITE_INTERRUPT";
      break;
    case SQLITE_ERROR:
      line = "Error calling sqlite3_step " + detail + " SQLITE_ERROR";
      break;
    case SQLITE_MISUSE:
      line = "Error calling sqlite3_step " + detail + " SQLITE_MISUSE";
      break;
    default:
      line = "Unknown error calling sqlite3_step " + detail + " eu";
      break;
  }
  if (logsErrors_ && !isDamageCode(status)) {
    remoteConfigDBLog(line);
    logQueryFailure(sql);
  }
  return error;
}

namespace {

// Carries the std::function through the void pointer of sqlite3_exec. It only points to the
// caller's function, which outlives the call.
struct BatchCallback {
  const std::function<int(const OLRemoteConfigDatabase::BatchRow&)>* eachRow;
};

// Called by sqlite3_exec once for each row. A nonzero return from the caller's function stops the
// batch, and sqlite3_exec then reports SQLITE_ABORT.
int remoteConfigBatchRow(void* context, int columns, char** values, char** names) {
  OLRemoteConfigDatabase::BatchRow row;
  for (int i = 0; i < columns; ++i) {
    // A null pointer stands for SQL NULL and becomes nullopt, which keeps it apart from empty
    // text. If two columns share a name, the later one wins.
    row[names[i]] = values[i] ? std::optional<std::string>(values[i]) : std::nullopt;
  }
  return (*static_cast<BatchCallback*>(context)->eachRow)(row);
}

}  // namespace

// Runs several statements in one text, without arguments or the statement cache. sqlite3_exec
// stops at the first failure and does not itself undo what the earlier statements did.
foundation::Result<void> OLRemoteConfigDatabase::executeStatements(std::string_view sql,
                                                                   const std::function<int(const BatchRow&)>& eachRow) {
  if (!databaseExists()) return errorWithMessage("The database is not open.", SQLITE_MISUSE);
  // sqlite3_exec needs text that ends in a null byte, which a string_view does not promise.
  const std::string text(sql);
  BatchCallback callback{&eachRow};
  char* message = nullptr;
  const int status =
      sqlite3_exec(db_.get(), text.c_str(), eachRow ? &remoteConfigBatchRow : nullptr, &callback, &message);
  std::optional<foundation::Error> failure;
  // SQLite may leave no message, in which case the general text for the code is used.
  if (status != SQLITE_OK) failure = errorWithMessage(message ? message : sqlite3_errstr(status), status);
  if (message && logsErrors_ && !isDamageCode(status)) {
    remoteConfigDBLog("Error inserting batch: " + std::string(message));
  }
  // SQLite allocated the message, so it must release it, and only after the error and the log line
  // have read it. Null is allowed.
  sqlite3_free(message);
  if (failure) return *failure;
  return {};
}

}  // namespace olcommon
