#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"

#include <sqlite3.h>

#include <system_error>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabaseQueue.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigLayer.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "OLCommon/internal/SqliteStatement.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

constexpr const char* kCreateTableStatements[] = {
    "create table if not exists defaultsConfigTable(_OLRemoteConfigID INTEGER PRIMARY KEY autoincrement "
    ",appVersion varchar,version_number varchar,update_time varchar,update_type varchar,originStr text,jsonStr "
    "text,checkSum varchar)",
    "create table if not exists remoteConfigTable(_OLRemoteConfigID INTEGER PRIMARY KEY autoincrement ,appVersion "
    "varchar,version_number varchar,update_time varchar,update_type varchar,originStr text,jsonStr text,checkSum "
    "varchar,activeType int,activeTs double,beginTs double,endTs double,identifier double)",
    "create table if not exists abConfigTable(_OLRemoteConfigID INTEGER PRIMARY KEY autoincrement ,appVersion "
    "varchar,version_number varchar,reportId varchar,identifier double,model text,lastSuccessTime "
    "double,lastSuccessTimeCount double,lastFailTime double,lastFailTimeCount double,getConfigTime "
    "double,reportInterval double)",
    ("create table if not exists abConfigFailedTable(_OLRemoteConfigID INTEGER PRIMARY KEY autoincrement "
     ",appVersion varchar,version_number varchar,reportId varchar,reportJson text)"),
};

constexpr const char* kDeleteDefaults = "delete from defaultsConfigTable where appversion = ?";
constexpr const char* kInsertDefaults = "INSERT INTO defaultsConfigTable (appVersion,originStr,jsonStr) VALUES (?,?,?)";
constexpr const char* kSelectDefaults =
    "select * from defaultsConfigTable where appversion = ? ORDER BY _OLRemoteConfigID DESC ";

// The SQLite result code of the first table statement that failed; SQLITE_OK when all ran.
int tablesMade(OLRemoteConfigDatabaseQueue& queue) {
  int code = SQLITE_OK;
  for (const char* statement : kCreateTableStatements) {
    queue.inDatabase([&](OLRemoteConfigDatabase* db) {
      if (code != SQLITE_OK) return;
      if (!db) {
        code = SQLITE_CANTOPEN;
        return;
      }
      foundation::Result<void> made = db->executeUpdate(statement);
      if (!made) code = static_cast<int>(made.error().code);
    });
  }
  return code;
}

bool isDamage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

void removeDatabaseFiles(const fs::path& path) {
  OLFileUtility::removeFile(path);
  for (const char* suffix : internal::kDatabaseCompanionSuffixes) OLFileUtility::removeFile(path.string() + suffix);
}

}  // namespace

OLRemoteConfigStore& OLRemoteConfigStore::shareInstance() {
  internal::RemoteConfigLayer& layer = LibraryContext::current().remoteConfigLayer();
  return internal::madeOnce(layer.storeOnce, layer.store, [] { return std::make_unique<OLRemoteConfigStore>(); });
}

OLRemoteConfigStore::OLRemoteConfigStore() { createDatabase(); }

OLRemoteConfigStore::~OLRemoteConfigStore() = default;

std::shared_ptr<OLRemoteConfigDatabaseQueue> OLRemoteConfigStore::openedQueue(const fs::path& path) {
  if (internal::hasForeignDatabaseFile(path)) removeDatabaseFiles(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<OLRemoteConfigDatabaseQueue> queue = OLRemoteConfigDatabaseQueue::databaseQueueWithPath(path.string());
    if (!queue) return nullptr;
    const int code = tablesMade(*queue);
    if (!isDamage(code)) return queue;
    queue->close();
    removeDatabaseFiles(path);
  }
  return nullptr;
}

void OLRemoteConfigStore::createDatabase() {
  const fs::path path = OLRemoteConfigUtility::sqliteDBFilePath();
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue = openedQueue(path);
  std::lock_guard lock(mutex_);
  dbPath_ = path;
  dbQueue_ = std::move(queue);
}

bool OLRemoteConfigStore::createTables() {
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue = dbQueue();
  return queue && tablesMade(*queue) == SQLITE_OK;
}

void OLRemoteConfigStore::closeDataBase() {
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue;
  {
    std::lock_guard lock(mutex_);
    queue = std::move(dbQueue_);
  }
  if (queue) queue->close();
}

void OLRemoteConfigStore::removeDataBase() {
  const fs::path path = dbPath();
  closeDataBase();
  if (!path.empty()) removeDatabaseFiles(path);
}

void OLRemoteConfigStore::resetDataBase() {
  removeDataBase();
  createDatabase();
}

std::shared_ptr<OLRemoteConfigDatabaseQueue> OLRemoteConfigStore::dbQueue() const {
  std::lock_guard lock(mutex_);
  return dbQueue_;
}

fs::path OLRemoteConfigStore::dbPath() const {
  std::lock_guard lock(mutex_);
  return dbPath_;
}

bool OLRemoteConfigStore::inTransaction(const Work& work) {
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue = dbQueue();
  bool done = false;
  if (queue) {
    foundation::Result<void> ended = queue->inTransaction([&](OLRemoteConfigDatabase* db, bool& rollback) {
      done = db && work(*db);
      rollback = !done;
    });
    done = done && ended;
  }
  return done;
}

bool OLRemoteConfigStore::inDatabase(const Work& work) {
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue = dbQueue();
  bool done = false;
  if (queue) queue->inDatabase([&](OLRemoteConfigDatabase* db) { done = db && work(*db); });
  return done;
}

bool OLRemoteConfigStore::saveDefaultsConfig(const nlohmann::json& defaults) {
  if (!defaults.is_object()) return false;
  std::optional<std::string> text = OLRemoteConfigUtility::JSONFragment(defaults);
  return text && saveDefaultsConfigStr(*text);
}

bool OLRemoteConfigStore::saveDefaultsConfigStr(std::string_view text) {
  if (!internal::storedObject(std::string(text))) return false;
  const std::string version = OLRemoteConfigUtility::appVersionString();
  return inTransaction([&](OLRemoteConfigDatabase& db) {
    return internal::updated(db, kDeleteDefaults, {version}) &&
           internal::updated(db, kInsertDefaults, {version, std::string(text), std::string(text)});
  });
}

std::optional<std::string> OLRemoteConfigStore::getDefaultsConfigStr() {
  const std::string version = OLRemoteConfigUtility::appVersionString();
  std::optional<nlohmann::json> row;
  inDatabase([&](OLRemoteConfigDatabase& db) {
    row = internal::firstRow(db, kSelectDefaults, {version});
    return true;
  });
  return internal::textMember(row, "jsonStr");
}

std::optional<nlohmann::json> OLRemoteConfigStore::getDefaultsConfig() {
  return internal::storedObject(getDefaultsConfigStr());
}

}  // namespace olcommon
