/*
 * Runs database work as blocks on one serial queue, so callers on different threads take turns on
 * a single connection. The factories open the connection first and build the queue object only
 * when that worked. The public calls test for re-entry before they enter the queue, because a
 * synchronous wait from inside it would not end. On the queue, database() supplies the connection
 * and reopens it when needed, which is why work can follow close(). Transactions add begin, commit
 * and roll-back around the block and report the first step that failed.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabaseQueue.h"

#include <sqlite3.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/internal/DatabaseLog.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {

using internal::remoteConfigDBLog;

// The header writes the flags as a plain 6 and does not include sqlite3.h; the build stops here if
// 2 | 4 ever differs from it.
static_assert(OLRemoteConfigDatabaseQueue::kDefaultOpenFlags == (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));

OLRemoteConfigDatabaseQueue::DatabaseMaker OLRemoteConfigDatabaseQueue::databaseClass() {
  return &OLRemoteConfigDatabase::databaseWithPath;
}

std::unique_ptr<OLRemoteConfigDatabaseQueue> OLRemoteConfigDatabaseQueue::databaseQueueWithURL(
    std::string_view url, int flags, std::optional<std::string> vfs) {
  // The probe only turns the URL into a path. It is not opened here, and the real connection is
  // made from that path.
  std::unique_ptr<OLRemoteConfigDatabase> probe = OLRemoteConfigDatabase::databaseWithURL(url);
  if (!probe) return nullptr;
  return databaseQueueWithPath(probe->databasePath(), flags, std::move(vfs));
}

std::unique_ptr<OLRemoteConfigDatabaseQueue> OLRemoteConfigDatabaseQueue::databaseQueueWithPath(
    std::optional<std::string> path, int flags, std::optional<std::string> vfs) {
  std::unique_ptr<OLRemoteConfigDatabase> db = databaseClass()(path);
  // Opening happens on the caller's thread. That is fine here because no other thread can reach db
  // before the queue object exists.
  if (!db->openWithFlags(flags, vfs)) {
    remoteConfigDBLog("Could not create database queue for path " + path.value_or("(null)"));
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it. path is moved only now
  // because the failure line above still needs it.
  return std::unique_ptr<OLRemoteConfigDatabaseQueue>(
      new OLRemoteConfigDatabaseQueue(std::move(db), std::move(path), flags, std::move(vfs)));
}

OLRemoteConfigDatabaseQueue::OLRemoteConfigDatabaseQueue(std::unique_ptr<OLRemoteConfigDatabase> db,
                                                         std::optional<std::string> path, int flags,
                                                         std::optional<std::string> vfs)
    : path_(std::move(path)),
      openFlags_(flags),
      vfsName_(std::move(vfs)),
      queue_(dispatch::Queue::serial("OLRemoteConfigdb")),
      db_(std::move(db)) {}

// Defined here because the header only forward-declares OLRemoteConfigDatabase, and destroying db_
// needs the complete type.
OLRemoteConfigDatabaseQueue::~OLRemoteConfigDatabaseQueue() = default;

// Handles both an empty db_ (after close() or a failed reopening) and an object whose connection
// was closed. A failure empties db_ again, so the next call starts with a new object and makes
// another attempt.
OLRemoteConfigDatabase* OLRemoteConfigDatabaseQueue::database() {
  if (!db_) db_ = databaseClass()(path_);
  if (!db_->isOpen() && !db_->openWithFlags(openFlags_, vfsName_)) {
    remoteConfigDBLog("OLRemoteConfigDatabaseQueue could not reopen database for path " + path_.value_or("(null)"));
    db_.reset();
  }
  return db_.get();
}

bool OLRemoteConfigDatabaseQueue::refusedReentrantCall(const char* operation) const {
  if (!queue_->isCurrent()) return false;
  remoteConfigDBLog(std::string(operation) +
                    " was called reentrantly on the same queue, which would lead to a deadlock; refused");
  return true;
}

// True means the block ran, even if it was handed nullptr; the block itself has to check for that.
bool OLRemoteConfigDatabaseQueue::inDatabase(const DatabaseBlock& block) {
  if (refusedReentrantCall("inDatabase:")) return false;
  bool ran = false;
  queue_->sync([&] {
    OLRemoteConfigDatabase* db = database();
    block(db);
    ran = true;
    if (db && db->hasOpenResultSets()) {
      remoteConfigDBLog(
          "Warning: there is at least one open result set around after performing "
          "[OLRemoteConfigDatabaseQueue inDatabase:]");
    }
  });
  return ran;
}

foundation::Result<void> OLRemoteConfigDatabaseQueue::inTransaction(const TransactionBlock& block) {
  return beginTransaction(false, block);
}

foundation::Result<void> OLRemoteConfigDatabaseQueue::beginTransaction(bool deferred, const TransactionBlock& block) {
  // A nested transaction would commit the outer one early.
  if (refusedReentrantCall("inTransaction:")) {
    return foundation::Error{kOLRemoteConfigDatabaseErrorDomain, SQLITE_MISUSE,
                             "inTransaction: was called reentrantly on the same queue"};
  }
  foundation::Result<void> ended;
  queue_->sync([&] { ended = transaction(deferred, block); });
  return ended;
}

// Without a database the block still runs, with nullptr and no transaction. When begin fails it
// does not run at all.
foundation::Result<void> OLRemoteConfigDatabaseQueue::transaction(bool deferred, const TransactionBlock& block) {
  OLRemoteConfigDatabase* db = database();
  if (db) {
    // Without the transaction a roll-back could not undo the block's work.
    foundation::Result<void> begun = deferred ? db->beginDeferredTransaction() : db->beginTransaction();
    if (!begun) {
      // Damage codes get no log line here, but the caller still receives the error.
      if (!internal::isDamageCode(static_cast<int>(begun.error().code))) {
        remoteConfigDBLog("Could not begin a transaction: " + begun.error().localizedDescription);
      }
      return begun;
    }
  }
  bool rollback = false;
  block(db, rollback);
  // The block may have closed its connection, so it is looked up again. If reopening fails,
  // database() destroys the object and the old pointer must not be used.
  db = database();
  if (!db) {
    return foundation::Error{kOLRemoteConfigDatabaseErrorDomain, SQLITE_CANTOPEN,
                             "could not reopen database for path " + path_.value_or("(null)")};
  }
  // A roll-back the block asked for counts as success; only a failing ROLLBACK gives an error.
  if (!rollback) return commit(*db);
  foundation::Result<void> rolledBack = db->rollback();
  if (!rolledBack) remoteConfigDBLog("Could not roll back a transaction: " + rolledBack.error().localizedDescription);
  return rolledBack;
}

// The caller gets the commit's own error even when the roll-back worked. If no transaction is left
// open there is nothing to undo, and the default result counts as rolled back.
foundation::Result<void> OLRemoteConfigDatabaseQueue::commit(OLRemoteConfigDatabase& db) {
  foundation::Result<void> committed = db.commit();
  if (committed) return committed;
  // A commit refused (by a deferred constraint, say) leaves the transaction open, and every later
  // one would fail to begin.
  foundation::Result<void> rolledBack = db.inTransaction() ? db.rollback() : foundation::Result<void>();
  if (internal::isDamageCode(static_cast<int>(committed.error().code))) return committed;
  remoteConfigDBLog("Could not commit a transaction: " + committed.error().localizedDescription +
                    (rolledBack ? "; rolled back"
                                : "; could not roll it back either: " + rolledBack.error().localizedDescription));
  return committed;
}

void OLRemoteConfigDatabaseQueue::close() {
  if (refusedReentrantCall("close")) return;
  queue_->sync([this] {
    if (db_) db_->close();
    db_.reset();
  });
}

}  // namespace olcommon
