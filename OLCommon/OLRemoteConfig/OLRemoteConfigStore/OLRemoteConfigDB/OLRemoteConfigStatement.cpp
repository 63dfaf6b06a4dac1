/*
 * Frees or rewinds one prepared SQLite statement. close() gives up the handle for good, while
 * reset() and resetForReuse() keep it compiled for another run; all three clear the in-use mark.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigStatement.h"

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"
#include "OLCommon/internal/SqliteStatement.h"

namespace olcommon {

void OLRemoteConfigStatement::Finalizer::operator()(sqlite3_stmt* statement) const {
  internal::SqliteFinalize()(statement);
}

OLRemoteConfigStatement::OLRemoteConfigStatement(sqlite3_stmt* statement) : statement_(statement) {}

OLRemoteConfigStatement::~OLRemoteConfigStatement() { close(); }

int OLRemoteConfigStatement::close() {
  inUse_ = false;
  // release() empties the pointer before the finalize, so the destructor cannot finalize the
  // handle again and a second close() answers SQLITE_OK.
  return statement_ ? sqlite3_finalize(statement_.release()) : SQLITE_OK;
}

int OLRemoteConfigStatement::reset() {
  inUse_ = false;
  return statement_ ? sqlite3_reset(statement_.get()) : SQLITE_OK;
}

void OLRemoteConfigStatement::resetForReuse() {
  reset();
  // sqlite3_reset leaves bound values in place; without this a parameter not bound on the next run
  // would keep its old value.
  if (statement_) sqlite3_clear_bindings(statement_.get());
}

std::string OLRemoteConfigStatement::description() const {
  return internal::objectDescription("OLRemoteConfigStatement", this) + " " + std::to_string(useCount_) +
         " hit(s) for query " + query_;
}

}  // namespace olcommon
