#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/internal/StoreFile.h"
#include "platform/dispatch/Queue.h"

namespace olanalytics {

namespace internal {

// One open connection with the statements prepared on it, each prepared once and reset for the
// next use. The statements go before the connection.
struct UaConnection {
  olcommon::internal::SqliteConnection handle;
  std::map<std::string, olcommon::internal::SqliteStatement, std::less<>> statements;

  // The statement of that text, ready to bind; prepared on first use.
  foundation::Result<olcommon::internal::SqliteStatement*> statement(std::string_view sql);
};

// One delete: its statement and the values bound in order.
struct Deletion {
  std::string sql;
  std::vector<std::string> values;
};

// The two connections of the store and what opens, checks and replaces them. Every member requires
// the store's mutex.
struct UaDBConnections {
  UaDBConnections(std::filesystem::path file, OLUaDB::OpenHook beforeOpen);

  // The calling thread's connection (main thread, or any other), opened when absent.
  foundation::Result<UaConnection*> connection();
  // Prepares `sql` on the calling thread's connection, lets `bind` bind its values and runs it to
  // the end. A damaged file is replaced.
  foundation::Result<void> run(std::string_view sql,
                               const std::function<void(olcommon::internal::SqliteStatement&)>& bind = nullptr);
  // The same for a query: `row` reads each row.
  foundation::Result<void> query(std::string_view sql,
                                 const std::function<void(olcommon::internal::SqliteStatement&)>& bind,
                                 const std::function<void(const olcommon::internal::SqliteStatement&)>& row);
  // Runs `steps` in one transaction on the calling thread's connection: committed when they
  // succeed, rolled back when any fails. A connection whose rollback fails is closed, which ends
  // its transaction, with a line.
  foundation::Result<void> transaction(const std::function<foundation::Result<void>()>& steps);
  // A damaged file is replaced as at open; the error is handed back.
  foundation::Error failed(foundation::Error error);
  // Deletes rows a read left out as damaged (olcommon::internal::removeDamagedRows).
  void removeDamagedRows(const olcommon::internal::DamagedRows& rows);

  // Opens the slot (olcommon::internal::StoreFile::open): WAL journal, tables, missing columns, the
  // file's check, then the key check. A failure leaves the slot empty.
  foundation::Result<void> open(UaConnection& slot);
  // Closes both connections, removes the files and opens afresh.
  void reset();
  void close();
  // The database file and the journal files beside it.
  void removeFiles();

  // The calling thread's slot, open or not.
  UaConnection& slot() { return dispatch::isMainThread() ? mainConnection : otherConnection; }

  const std::filesystem::path file;
  UaConnection mainConnection;
  UaConnection otherConnection;
  olcommon::internal::StoreFile store;
};

}  // namespace internal
}  // namespace olanalytics
