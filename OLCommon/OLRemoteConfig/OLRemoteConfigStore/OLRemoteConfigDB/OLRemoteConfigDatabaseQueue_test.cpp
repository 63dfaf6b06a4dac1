/*
 * Exercises the queue against real SQLite files in the fixture's directory and checks both the
 * stored rows and the captured log lines. Each test starts with an open queue on queue.db and an
 * empty table q. Blocks write to q, and rows() then reads it back through the same queue, so a
 * wrong commit, roll-back or refusal shows up as a different list of values. Other tests force
 * failures with a missing directory, a second connection that holds the lock, or a deferred
 * constraint.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabaseQueue.h"

#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/testing/DatabaseTest.h"

namespace olcommon {
namespace {

class OLRemoteConfigDatabaseQueueTest : public testing::RemoteConfigDBTest {
 protected:
  void SetUp() override {
    queue_ = OLRemoteConfigDatabaseQueue::databaseQueueWithPath(pathOf("queue.db"));
    ASSERT_TRUE(queue_);
    ASSERT_TRUE(queue_->inDatabase([](OLRemoteConfigDatabase* db) { run(*db, "create table q (x)"); }));
  }
  // group_concat gives NULL for an empty table, which ifnull turns into "". A "?" therefore means
  // the query itself gave no text.
  std::string rows() {
    std::string text;
    EXPECT_TRUE(queue_->inDatabase([&](OLRemoteConfigDatabase* db) {
      text = firstText(*db, "select ifnull(group_concat(x), '') from q").value_or("?");
    }));
    return text;
  }
  std::unique_ptr<OLRemoteConfigDatabaseQueue> queue_;
};

TEST_F(OLRemoteConfigDatabaseQueueTest, AQueueIsMadeOnlyForAFileThatOpens) {
  EXPECT_EQ(queue_->path(), pathOf("queue.db"));
  EXPECT_EQ(queue_->openFlags(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_EQ(queue_->vfsName(), std::nullopt);
  // SQLite can create a missing file but not the missing directory "none", so opening fails even
  // with the create flag.
  EXPECT_EQ(OLRemoteConfigDatabaseQueue::databaseQueueWithPath(pathOf("none/x.db")), nullptr);
  EXPECT_EQ(linesContaining("Could not create database queue for path " + pathOf("none/x.db")), 1u);
}

// The counter starts at 0 and 4 threads add 1 to it 25 times each, so it must end at 100; a lost
// update would leave it lower.
TEST_F(OLRemoteConfigDatabaseQueueTest, BlocksFromManyThreadsRunOneAtATime) {
  ASSERT_TRUE(queue_->inDatabase([](OLRemoteConfigDatabase* db) { run(*db, "insert into q values (0)"); }));
  constexpr int kThreads = 4;
  constexpr int kIncrements = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < kIncrements; ++i) {
        // Read, then write what was read plus one: interleaved blocks would lose increments.
        queue_->inDatabase([](OLRemoteConfigDatabase* db) {
          const int value = std::stoi(firstText(*db, "select x from q").value_or("0"));
          run(*db, "update q set x = ?", {value + 1});
        });
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(rows(), std::to_string(kThreads * kIncrements));
}

TEST_F(OLRemoteConfigDatabaseQueueTest, ATransactionCommitsUnlessTheBlockAsksForARollBack) {
  // The roll-back goes first: its rows must vanish, so the end result is "1,2" and not "1,2,1,2".
  // Both passes must report success.
  for (bool rollBack : {true, false}) {
    SCOPED_TRACE(rollBack);
    EXPECT_TRUE(queue_->inTransaction([&](OLRemoteConfigDatabase* db, bool& rollback) {
      EXPECT_TRUE(db->inTransaction());
      run(*db, "insert into q values (1)");
      run(*db, "insert into q values (2)");
      rollback = rollBack;
    }));
  }
  EXPECT_EQ(rows(), "1,2");
}

TEST_F(OLRemoteConfigDatabaseQueueTest, AFailedStatementDoesNotUndoTheRestOfItsTransaction) {
  ASSERT_TRUE(queue_->inDatabase([](OLRemoteConfigDatabase* db) { run(*db, "insert into q values (1)"); }));
  // The delete succeeds and the insert after it fails. The empty table at the end shows that the
  // delete was still committed.
  EXPECT_TRUE(queue_->inTransaction([](OLRemoteConfigDatabase* db, bool&) {
    run(*db, "delete from q");
    EXPECT_FALSE(db->executeUpdate("insert into missing values (2)"));
  }));
  EXPECT_EQ(rows(), "");
}

TEST_F(OLRemoteConfigDatabaseQueueTest, ACommitThatFailsIsRolledBackAndReported) {
  ASSERT_TRUE(queue_->inDatabase([](OLRemoteConfigDatabase* db) {
    run(*db, "PRAGMA foreign_keys = ON");
    run(*db, "create table parent (id integer primary key)");
    // Checked only when the transaction commits.
    run(*db, "create table child (p references parent (id) deferrable initially deferred)");
  }));
  foundation::Result<void> ended = queue_->inTransaction([](OLRemoteConfigDatabase* db, bool&) {
    run(*db, "insert into q values (1)");
    // parent is empty, so 7 refers to nothing. The insert passes, and the constraint fails only at
    // the commit, which takes the row in q with it.
    run(*db, "insert into child values (7)");
  });
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code, SQLITE_CONSTRAINT);
  EXPECT_EQ(linesContaining("Could not commit a transaction: FOREIGN KEY constraint failed; rolled back"), 1u);
  EXPECT_EQ(rows(), "");
  // This could not begin if the failed transaction were still open.
  EXPECT_TRUE(queue_->inTransaction([](OLRemoteConfigDatabase* db, bool&) { run(*db, "insert into q values (2)"); }));
  EXPECT_EQ(rows(), "2");
}

TEST_F(OLRemoteConfigDatabaseQueueTest, ATransactionThatCannotBeginDoesNotRunItsBlock) {
  auto other = openDatabase("queue.db");
  // The second connection holds the lock on the same file, so the queue's own begin finds the
  // database locked until the roll-back below.
  ASSERT_TRUE(other->beginTransaction());
  ASSERT_TRUE(queue_->inDatabase([](OLRemoteConfigDatabase* db) { db->setMaxBusyRetryTimeInterval(0); }));
  bool ran = false;
  EXPECT_FALSE(queue_->inTransaction([&](OLRemoteConfigDatabase*, bool&) { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(linesContaining("Could not begin a transaction: database is locked"), 1u);
  ASSERT_TRUE(other->rollback());
  EXPECT_TRUE(queue_->inTransaction([&](OLRemoteConfigDatabase*, bool&) { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(OLRemoteConfigDatabaseQueueTest, AfterCloseTheNextBlockReopensTheFile) {
  ASSERT_TRUE(queue_->inDatabase([](OLRemoteConfigDatabase* db) { run(*db, "insert into q values (5)"); }));
  queue_->close();
  EXPECT_EQ(rows(), "5");
}

TEST_F(OLRemoteConfigDatabaseQueueTest, ABlockGetsNoDatabaseWhenTheFileCannotBeReopened) {
  // Fails because the directory does not exist yet; the flags also leave out SQLITE_OPEN_CREATE.
  auto gone = OLRemoteConfigDatabaseQueue::databaseQueueWithPath(pathOf("gone/g.db"), SQLITE_OPEN_READWRITE);
  EXPECT_EQ(gone, nullptr);
  std::filesystem::create_directory(directory_ / "gone");
  gone = OLRemoteConfigDatabaseQueue::databaseQueueWithPath(pathOf("gone/g.db"));
  ASSERT_TRUE(gone);
  gone->close();
  // With the whole directory gone, the create flag cannot bring the file back when the next block
  // reopens it.
  std::filesystem::remove_all(directory_ / "gone");
  // A non-null marker that is not dereferenced: finding nullptr afterwards proves the block ran
  // and was given no database.
  OLRemoteConfigDatabase* seen = reinterpret_cast<OLRemoteConfigDatabase*>(1);
  EXPECT_TRUE(gone->inDatabase([&](OLRemoteConfigDatabase* db) { seen = db; }));
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(linesContaining("OLRemoteConfigDatabaseQueue could not reopen database for path " + pathOf("gone/g.db")), 1u);
}

TEST_F(OLRemoteConfigDatabaseQueueTest, AResultSetLeftOpenIsReportedOnceAfterTheBlock) {
  // Declared outside the block so that the result set outlives it, which triggers the warning.
  std::unique_ptr<OLRemoteConfigResultSet> leftOpen;
  ASSERT_TRUE(queue_->inDatabase([&](OLRemoteConfigDatabase* db) { leftOpen = db->executeQuery("select x from q").value(); }));
  EXPECT_EQ(linesContaining("Warning: there is at least one open result set around after performing "
                            "[OLRemoteConfigDatabaseQueue inDatabase:]"),
            1u);
  queue_->close();
  // Closing the database detaches the result set, so the object still held here no longer points
  // at a parent.
  EXPECT_EQ(leftOpen->parentDB(), nullptr);
}

// Makes each nested call from inside a running transaction. The outer block must still finish and
// commit, also after the nested close().
TEST_F(OLRemoteConfigDatabaseQueueTest, CallsBackIntoTheSameQueueAreRefused) {
  struct Case {
    const char* name;
    std::function<bool()> nested;
    const char* line;
  };
  const Case cases[] = {
      {"inDatabase", [&] { return queue_->inDatabase([](OLRemoteConfigDatabase* db) { run(*db, "insert into q values (9)"); }); },
       "inDatabase: was called reentrantly on the same queue, which would lead to a deadlock; refused"},
      {"inTransaction",
       [&] {
         return queue_->inTransaction([](OLRemoteConfigDatabase* db, bool&) { run(*db, "insert into q values (9)"); })
             .ok();
       },
       "inTransaction: was called reentrantly on the same queue"},
      {"close",
       [&] {
         queue_->close();
         // close() returns nothing, so this value is fixed; for this case the log line is the
         // evidence of the refusal.
         return false;
       },
       "close was called reentrantly on the same queue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true so that the false expected below has to come from the nested call.
    bool nestedRan = true;
    EXPECT_TRUE(queue_->inTransaction([&](OLRemoteConfigDatabase* db, bool&) {
      nestedRan = c.nested();
      run(*db, "insert into q values (1)");
    }));
    EXPECT_FALSE(nestedRan);
    EXPECT_EQ(linesContaining(c.line), 1u);
  }
  // One 1 for each of the three outer transactions, and no 9 from a nested block.
  EXPECT_EQ(rows(), "1,1,1");
}

}  // namespace
}  // namespace olcommon
