/*
 * Keeps two SQLite connections to the upload cache, one for the main thread and one for all
 * others, and opens each at first need through the StoreFile. Repair runs both ways: the StoreFile
 * calls close before it replaces the file, and failed hands it the errors of later statements.
 * Either path can empty both slots, so a pointer from handle must not be kept across a later open,
 * failure or reset.
 */
#include "OLCommon/internal/UcDBConnections.h"

#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/internal/StoreDamage.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {
namespace {

constexpr const char* kWALStatement = "PRAGMA journal_mode=WAL";
constexpr const char* kClearCacheTable = "DELETE FROM __ct";

void logStatementError(const foundation::Error& error, const std::filesystem::path& file) {
  logKeyed(kLogComponentCommon, kLogFlagError, "analytics_init_error9", error.localizedDescription, error.cause,
           error.code, file.filename().string());
}

foundation::Result<void> makeCacheTable(sqlite3* connection) {
  if (foundation::Result<void> wal = internal::execute(connection, kWALStatement); !wal) return wal;
  return internal::execute(connection, kCreateCacheTable);
}

// Every row goes when the stored key no longer reads them.
void checkCacheKey(sqlite3* connection, const std::filesystem::path& file) {
  OLStoreCipher::checkStoredKey([&] {
    // A failed clear is only logged; the open goes on and hands out the connection.
    if (foundation::Result<void> cleared = internal::execute(connection, kClearCacheTable); !cleared) {
      logStatementError(cleared.error(), file);
    }
  });
}

}  // namespace

// The member file is declared before store, so it is already set when store and the lambda copy
// it. The captured this ties the object to its address.
OLUcDB::Connections::Connections(std::filesystem::path path)
    : file(std::move(path)),
      store(file,
            {.makeTables = makeCacheTable,
             .shape = kCacheTableShape,
             .afterCheck = [file = file](sqlite3* connection) { checkCacheKey(connection, file); },
             .openFailureKey = "analytics_init_error6"},
            [this] { close(); }) {}

sqlite3* OLUcDB::Connections::handle() {
  internal::SqliteConnection& slot = dispatch::isMainThread() ? mainConnection : otherConnection;
  if (!slot) open(slot);
  return slot.get();
}

bool OLUcDB::Connections::open(internal::SqliteConnection& slot) {
  if (slot) {
    logKeyed(kLogComponentCommon, kLogFlagError, "analytics_init_error7", file.filename().string());
    return true;
  }
  // This may call close and empty both slots, so the slot is filled only once it has returned.
  foundation::Result<internal::SqliteConnection> opened = store.open();
  if (!opened) return false;
  slot = std::move(opened).value();
  return true;
}

void OLUcDB::Connections::failed(const foundation::Error& error) {
  logStatementError(error, file);
  // After a replacement both slots are empty; the main thread's is opened again by its next handle
  // call.
  if (store.replaceIfDamaged(error)) open(otherConnection);
}

void OLUcDB::Connections::reset() {
  close();
  removeFiles();
  open(otherConnection);
}

void OLUcDB::Connections::close() {
  otherConnection.reset();
  mainConnection.reset();
}

void OLUcDB::Connections::removeFiles() { internal::removeDatabaseFiles(file); }

}  // namespace olcommon
