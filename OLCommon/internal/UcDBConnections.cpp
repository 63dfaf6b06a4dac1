#include "OLCommon/internal/UcDBConnections.h"

#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLStoreCipher.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {
namespace {

constexpr const char* kWALStatement = "PRAGMA journal_mode=WAL";
constexpr const char* kClearCacheTable = "DELETE FROM __ct";

foundation::Result<void> prepareFile(sqlite3* connection) {
  if (foundation::Result<void> wal = internal::execute(connection, kWALStatement); !wal) return wal;
  return internal::execute(connection, kCreateCacheTable);
}

void logStatementError(const foundation::Error& error, const std::filesystem::path& file) {
  logKeyed(kLogComponentCommon, kLogFlagError, "analytics_init_error9", error.localizedDescription, error.cause,
           error.code, file.filename().string());
}

}  // namespace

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
  if (internal::hasForeignDatabaseFile(file)) removeFiles();
  for (int attempt = 0; attempt < 2; ++attempt) {
    foundation::Result<internal::SqliteConnection> opened = internal::openDatabase(file);
    if (!opened) {
      logKeyed(kLogComponentCommon, kLogFlagError, "analytics_init_error6", file.filename().string());
      removeFiles();
      return false;
    }
    sqlite3* connection = opened.value().get();
    foundation::Result<void> prepared = prepareFile(connection);
    if (prepared) {
      OLStoreCipher::checkStoredKey([&] {
        if (foundation::Result<void> cleared = internal::execute(connection, kClearCacheTable); !cleared) {
          logStatementError(cleared.error(), file);
        }
      });
      slot = std::move(opened).value();
      return true;
    }
    logStatementError(prepared.error(), file);
    if (!internal::isDamagedDatabase(prepared.error())) return false;
    opened.value().reset();
    close();
    removeFiles();
  }
  return false;
}

void OLUcDB::Connections::failed(const foundation::Error& error) {
  logStatementError(error, file);
  if (internal::isDamagedDatabase(error)) reset();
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
