/*
 * Opens, mends and replaces the remote configuration's database file, and keeps the application's
 * defaults in it. An operation hands its work to inTransaction or inDatabase, which run it on the
 * queue with a StoreSession and take the session's findings. After the queue's block has ended,
 * mend removes the rows that were left out or has a damaged file replaced. mutex_ guards the queue
 * pointer, the path and the file object, and is not held while the work runs.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"

#include <algorithm>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabaseQueue.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigLayer.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/internal/StoreFile.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

// These texts both make the tables and serve as the shape an existing file is judged by. Changing
// a column here therefore makes older files count as another shape, and such files are replaced by
// an empty store.
const std::string kTableStatements[] = {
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
    "create table if not exists abConfigFailedTable(_OLRemoteConfigID INTEGER PRIMARY KEY autoincrement "
    ",appVersion varchar,version_number varchar,reportId varchar,reportJson text)",
};

constexpr const char* kDefaultsTable = "defaultsConfigTable";
// SQLite compares column names without regard to case, so appversion here is the column
// appVersion.
constexpr const char* kDeleteDefaults = "delete from defaultsConfigTable where appversion = ?";
constexpr const char* kInsertDefaults = "INSERT INTO defaultsConfigTable (appVersion,originStr,jsonStr) VALUES (?,?,?)";
// Newest row first. Only the id is selected; firstRow also gets the table's name, and the row it
// answers is read for jsonStr.
constexpr const char* kSelectDefaults =
    "select _OLRemoteConfigID from defaultsConfigTable where appversion = ? ORDER BY _OLRemoteConfigID DESC ";

// The configuration whose reply the store lost is fetched again with the next answer that names it.
void forgetFetchedConfiguration() { OLConfigureCache::removeObjectForKey(OLRemoteConfig::kIdentifierCacheKey); }

internal::StoreRecipe storeRecipe() {
  return {.makeTables =
              [](sqlite3* db) {
                for (const std::string& statement : kTableStatements) {
                  // Stops at the first table that cannot be made and hands its error on.
                  if (foundation::Result<void> made = internal::execute(db, statement); !made) return made;
                }
                return foundation::Result<void>();
              },
          .shape = kTableStatements};
}

}  // namespace

// The store is kept in the current library's layer, so it belongs to that library and not to the
// process.
OLRemoteConfigStore& OLRemoteConfigStore::shareInstance() {
  internal::RemoteConfigLayer& layer = LibraryContext::current().remoteConfigLayer();
  return internal::madeOnce(layer.storeOnce, layer.store, [] { return std::make_unique<OLRemoteConfigStore>(); });
}

OLRemoteConfigStore::OLRemoteConfigStore() { createDatabase(); }

OLRemoteConfigStore::~OLRemoteConfigStore() = default;

// On null, dbQueue_ stays empty, and inTransaction and inDatabase then answer false without
// running their work.
std::shared_ptr<OLRemoteConfigDatabaseQueue> OLRemoteConfigStore::openedQueueLocked() {
  foundation::Result<internal::SqliteConnection> checked = file_->open();
  if (!checked) return nullptr;
  // The queue opens its own connection to the checked file.
  checked.value().reset();
  return OLRemoteConfigDatabaseQueue::databaseQueueWithPath(dbPath_.string());
}

// Called back by file_ while the caller holds mutex_. It must not lock mutex_ itself, since a
// std::mutex cannot be locked twice by one thread. At the first open there is no queue yet to
// close.
void OLRemoteConfigStore::closeForReplacementLocked() {
  if (dbQueue_) dbQueue_->close();
  dbQueue_.reset();
  forgetFetchedConfiguration();
}

void OLRemoteConfigStore::createDatabase() {
  std::lock_guard lock(mutex_);
  dbPath_ = OLRemoteConfigUtility::sqliteDBFilePath();
  // Must be set before openedQueueLocked, which opens the file through it.
  file_ = std::make_unique<internal::StoreFile>(dbPath_, storeRecipe(), [this] { closeForReplacementLocked(); });
  dbQueue_ = openedQueueLocked();
}

// Stops at the first statement that fails. There is no transaction here, so tables made before it
// stay, and "if not exists" lets a later call go on from there.
bool OLRemoteConfigStore::createTables() {
  return inDatabase([](internal::StoreSession& session) {
    return std::ranges::all_of(kTableStatements,
                               [&](const std::string& statement) { return session.updated(statement); });
  });
}

void OLRemoteConfigStore::closeDataBase() {
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but closed after it, so that mutex_ is not held during the close.
    // Callers arriving meanwhile find no queue and get false.
    queue = std::move(dbQueue_);
  }
  if (queue) queue->close();
}

void OLRemoteConfigStore::removeDataBase() {
  const fs::path path = dbPath();
  // Closed before the files are deleted, so that the queue's connection is not left open on files
  // that are gone.
  closeDataBase();
  if (!path.empty()) internal::removeDatabaseFiles(path);
}

// The two steps lock separately, so an operation that runs between them finds no queue and answers
// false.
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
  // This copy keeps the queue object alive even if another thread drops dbQueue_ during the work.
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue = dbQueue();
  if (!queue) return false;
  bool done = false;
  internal::StoreFindings findings;
  foundation::Result<void> ended = queue->inTransaction([&](OLRemoteConfigDatabase* db, bool& rollback) {
    if (db) {
      internal::StoreSession session(*db);
      done = work(session);
      findings = session.takeFindings();
    }
    // Without a database `done` is still false, so that case asks for a rollback too.
    rollback = !done;
  });
  // Ending the transaction can meet damage that no statement of the work reported; damage already
  // found by the session is kept.
  if (!ended && !findings.damage) findings.damage = internal::storeDamage(ended.error());
  // Runs after the block because mend enters the same queue again and may close it. Rows removed
  // there also stay removed when the work was rolled back.
  mend(queue, std::move(findings));
  // Work that answered true still counts as failed when the transaction could not be ended, for
  // example at the commit.
  return done && ended;
}

bool OLRemoteConfigStore::inDatabase(const Work& work) {
  std::shared_ptr<OLRemoteConfigDatabaseQueue> queue = dbQueue();
  if (!queue) return false;
  bool done = false;
  internal::StoreFindings findings;
  queue->inDatabase([&](OLRemoteConfigDatabase* db) {
    if (!db) return;
    internal::StoreSession session(*db);
    done = work(session);
    findings = session.takeFindings();
  });
  mend(queue, std::move(findings));
  return done;
}

void OLRemoteConfigStore::mend(const std::shared_ptr<OLRemoteConfigDatabaseQueue>& queue,
                               internal::StoreFindings findings) {
  // With damage found, removing single rows is pointless, since the whole file is about to be
  // replaced.
  if (!findings.damage && !findings.leftOut.empty()) {
    const fs::path path = dbPath();
    queue->inDatabase([&](OLRemoteConfigDatabase* db) {
      for (const internal::DamagedRows& rows : findings.leftOut) {
        foundation::Result<void> removed =
            db ? internal::removeDamagedRows(db->sqliteHandle(), path, rows) : foundation::Result<void>();
        // A removal can fail because of damage itself; the first such error then leads to the
        // replacement below.
        if (!removed && !findings.damage) findings.damage = internal::storeDamage(removed.error());
      }
    });
    // Only lost replies matter here: left-out rows of abConfigTable alone do not cause a new
    // fetch.
    if (std::ranges::any_of(findings.leftOut,
                            [](const internal::DamagedRows& rows) { return rows.table == kRepliesTable; })) {
      forgetFetchedConfiguration();
    }
  }
  if (findings.damage) replaceDamaged(queue, *findings.damage);
}

void OLRemoteConfigStore::replaceDamaged(const std::shared_ptr<OLRemoteConfigDatabaseQueue>& queue,
                                         const foundation::Error& why) {
  std::lock_guard lock(mutex_);
  // When two callers meet damage on the same queue, the first replaces the file and sets a new
  // queue. The second then holds an outdated queue and returns, so the fresh file is not replaced
  // again. A store closed meanwhile is not reopened either.
  if (dbQueue_ != queue || !file_->replaceIfDamaged(why)) return;
  dbQueue_ = openedQueueLocked();
}

bool OLRemoteConfigStore::saveDefaultsConfig(const nlohmann::json& defaults) {
  // An array, a number or null is refused before the stored defaults are touched.
  if (!defaults.is_object()) return false;
  std::optional<std::string> text = OLRemoteConfigUtility::JSONFragment(defaults);
  return text && saveDefaultsConfigStr(*text);
}

bool OLRemoteConfigStore::saveDefaultsConfigStr(std::string_view text) {
  // The same check is applied by getDefaultsConfig, so text that would read back as nothing is not
  // saved.
  if (!internal::storedObject(std::string(text))) return false;
  const std::string version = OLRemoteConfigUtility::appVersionString();
  return inTransaction([&](internal::StoreSession& session) {
    // Deleting first leaves one row for this version. If the insert fails, the rollback brings the
    // old row back. Both text columns get the same text.
    return session.updated(kDeleteDefaults, {version}) &&
           session.updated(kInsertDefaults, {version, std::string(text), std::string(text)});
  });
}

std::optional<std::string> OLRemoteConfigStore::getDefaultsConfigStr() {
  const std::string version = OLRemoteConfigUtility::appVersionString();
  std::optional<nlohmann::json> row;
  inDatabase([&](internal::StoreSession& session) {
    row = session.firstRow(kDefaultsTable, kSelectDefaults, {version});
    // A missing row is no failure; `row` then stays empty, as it does without a queue, and the
    // answer is nothing.
    return true;
  });
  return internal::textMember(row, "jsonStr");
}

std::optional<nlohmann::json> OLRemoteConfigStore::getDefaultsConfig() {
  return internal::storedObject(getDefaultsConfigStr());
}

}  // namespace olcommon
