#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace dispatch {
class Queue;
}

namespace olcommon {

class OLRemoteConfigDatabase;

// One OLRemoteConfigDatabase and a serial queue ("OLRemoteConfigdb") of the current device: every
// piece of work on the database runs as a block on that queue, synchronously for the caller, so
// callers on any thread never share the connection. Blocks must not call back into the same
// queue: such a call is refused with a log line and runs nothing.
//
// A block may receive no database (nullptr) when the file could not be reopened after close().
class OLRemoteConfigDatabaseQueue {
 public:
  using DatabaseBlock = std::function<void(OLRemoteConfigDatabase* db)>;
  using TransactionBlock = std::function<void(OLRemoteConfigDatabase* db, bool& rollback)>;

  // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
  static constexpr int kDefaultOpenFlags = 6;

  // Opens the database at once: nothing, with a logged line, when it cannot be opened. `path`:
  // nothing for an in-memory database.
  static std::unique_ptr<OLRemoteConfigDatabaseQueue> databaseQueueWithPath(
      std::optional<std::string> path, int flags = kDefaultOpenFlags, std::optional<std::string> vfs = std::nullopt);
  // The same at a file URL's path; nothing for a URL of another kind.
  static std::unique_ptr<OLRemoteConfigDatabaseQueue> databaseQueueWithURL(
      std::string_view url, int flags = kDefaultOpenFlags, std::optional<std::string> vfs = std::nullopt);
  // What makes the queue's database: OLRemoteConfigDatabase::databaseWithPath.
  using DatabaseMaker = std::unique_ptr<OLRemoteConfigDatabase> (*)(std::optional<std::string> path);
  static DatabaseMaker databaseClass();
  ~OLRemoteConfigDatabaseQueue();
  OLRemoteConfigDatabaseQueue(const OLRemoteConfigDatabaseQueue&) = delete;
  OLRemoteConfigDatabaseQueue& operator=(const OLRemoteConfigDatabaseQueue&) = delete;

  // Runs `block` with the database; logs when it leaves a result set open. False when refused.
  bool inDatabase(const DatabaseBlock& block);
  // Runs `block` inside an exclusive transaction, committed afterwards unless the block sets
  // `rollback` (statements that failed inside do not roll it back); a commit that fails is rolled
  // back. An error, logged, when the call is refused or the transaction cannot begin (the database
  // is busy, say), both without running the block; when the database cannot be reopened; and when
  // the transaction cannot be committed or rolled back.
  foundation::Result<void> inTransaction(const TransactionBlock& block);
  // inTransaction with `deferred` NO; with YES the transaction is a deferred one, which takes its
  // locks at its first read or write.
  foundation::Result<void> beginTransaction(bool deferred, const TransactionBlock& block);
  // Closes the database; the next block opens it again. Refused from a block.
  void close();

  const std::optional<std::string>& path() const { return path_; }
  int openFlags() const { return openFlags_; }
  const std::optional<std::string>& vfsName() const { return vfsName_; }

 private:
  OLRemoteConfigDatabaseQueue(std::unique_ptr<OLRemoteConfigDatabase> db, std::optional<std::string> path, int flags,
                              std::optional<std::string> vfs);
  // The open database, reopened when closed; nullptr when it cannot be. On the queue only.
  OLRemoteConfigDatabase* database();
  bool refusedReentrantCall(const char* operation) const;
  // beginTransaction's work, on the queue.
  foundation::Result<void> transaction(bool deferred, const TransactionBlock& block);
  // Commits, or rolls back when that fails. On the queue.
  foundation::Result<void> commit(OLRemoteConfigDatabase& db);

  const std::optional<std::string> path_;
  const int openFlags_;
  const std::optional<std::string> vfsName_;
  const std::shared_ptr<dispatch::Queue> queue_;
  std::unique_ptr<OLRemoteConfigDatabase> db_;  // on the queue only
};

}  // namespace olcommon
