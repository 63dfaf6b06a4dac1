#include "OLCommon/internal/UcDBConnections.h"

#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/internal/StoreDamage.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {
namespace {

constexpr const char* kWALStatement = "PRAGMA journal_mode=WAL";
constexpr const char* kClearCacheTable = "DELETE FROM __ct";

// The journal, the table, then the file's check (a table of another shape is left as it is by
// the CREATE, and fails the check).
foundation::Result<void> prepareFile(sqlite3* connection, const std::filesystem::path& file) {
  if (foundation::Result<void> wal = internal::execute(connection, kWALStatement); !wal) return wal;
  foundation::Result<void> made = internal::execute(connection, kCreateCacheTable);
  if (!made && !internal::mayBeShapeFailure(made.error())) return made;
  if (foundation::Result<void> checked = internal::checkStore(connection, kCacheTableShape); !checked) return checked;
  if (!made) return made;
  return internal::dropForeignTriggersAndViews(connection, file);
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
  if (std::optional<foundation::Error> foreign = internal::foreignFileDamage(file)) replace(*foreign);
  for (int attempt = 0; attempt < 2; ++attempt) {
    foundation::Result<internal::SqliteConnection> opened = internal::openDatabase(file);
    foundation::Result<void> prepared = opened ? prepareFile(opened.value().get(), file) : foundation::Result<void>(opened.error());
    if (prepared) {
      sqlite3* connection = opened.value().get();
      OLStoreCipher::checkStoredKey([&] {
        if (foundation::Result<void> cleared = internal::execute(connection, kClearCacheTable); !cleared) {
          logStatementError(cleared.error(), file);
        }
      });
      slot = std::move(opened).value();
      openFailures.opened();
      return true;
    }
    if (attempt > 0 || !internal::isDamagedDatabase(prepared.error())) {
      openFailures.failed(file, prepared.error());
      return false;
    }
    if (opened) opened.value().reset();
    replace(prepared.error());
  }
  return false;
}

void OLUcDB::Connections::failed(const foundation::Error& error) {
  logStatementError(error, file);
  if (!internal::isDamagedDatabase(error)) return;
  replace(error);
  open(otherConnection);
}

void OLUcDB::Connections::reset() {
  close();
  removeFiles();
  open(otherConnection);
}

void OLUcDB::Connections::replace(const foundation::Error& why) {
  close();
  internal::replaceDamagedStore(file, why);
}

void OLUcDB::Connections::close() {
  otherConnection.reset();
  mainConnection.reset();
}

void OLUcDB::Connections::removeFiles() { internal::removeDatabaseFiles(file); }

}  // namespace olcommon
