/*
 * Two connections to one database file contend for its lock: one holds it inside a transaction
 * while the other runs a statement that either gives up with SQLITE_BUSY or waits. The retry
 * interval set on the second connection decides which. The holder has to commit or roll back
 * before the other connection can write.
 */
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/testing/DatabaseTest.h"

namespace olcommon {
namespace {

// Two connections on one file; `holder_` can take the file's exclusive lock.
class OLRemoteConfigDatabaseBusyTest : public testing::RemoteConfigDBTest {
 protected:
  void SetUp() override {
    holder_ = openDatabase("busy.db");
    waiter_ = openDatabase("busy.db");
    run(*holder_, "create table b (x)");
    // The waiter knows the schema, so its statements prepare without the lock and fail (or wait) when run.
    EXPECT_EQ(firstText(*waiter_, "select count(*) from b"), "0");
  }
  std::unique_ptr<OLRemoteConfigDatabase> holder_;
  std::unique_ptr<OLRemoteConfigDatabase> waiter_;
};

TEST_F(OLRemoteConfigDatabaseBusyTest, ABusyFileIsRetriedForTwoSecondsByDefault) {
  EXPECT_EQ(waiter_->maxBusyRetryTimeInterval(), 2.0);
}

TEST_F(OLRemoteConfigDatabaseBusyTest, AWriteFailsBusyOnceRetryingGivesUpOrWhenThereIsNone) {
  ASSERT_TRUE(holder_->beginTransaction());
  for (double interval : {0.0, 0.12}) {
    SCOPED_TRACE(interval);
    waiter_->setMaxBusyRetryTimeInterval(interval);
    foundation::Result<void> write = waiter_->executeUpdate("insert into b values (1)");
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error().domain, kOLRemoteConfigDatabaseErrorDomain);
    EXPECT_EQ(write.error().code, SQLITE_BUSY);
  }
  // One line for each interval, 0 and 0.12 seconds. stepFailure has no case for SQLITE_BUSY, so
  // the text comes from its default branch.
  EXPECT_EQ(linesContaining("Unknown error calling sqlite3_step (5: database is locked) eu"), 2u);
  ASSERT_TRUE(holder_->commit());
  run(*waiter_, "insert into b values (1)");
}

TEST_F(OLRemoteConfigDatabaseBusyTest, AReadThatStaysBusyClosesItsResultSet) {
  waiter_->setMaxBusyRetryTimeInterval(0);
  // This succeeds because executeQuery only prepares and binds; the busy code can first appear
  // when the result set is stepped, after the lock is taken below.
  auto rows = waiter_->executeQuery("select x from b");
  ASSERT_TRUE(rows);
  ASSERT_TRUE(holder_->beginTransaction());
  foundation::Result<bool> step = rows.value()->nextWithError();
  ASSERT_FALSE(step);
  EXPECT_EQ(step.error().code, SQLITE_BUSY);
  EXPECT_EQ(linesContaining("Database busy (" + pathOf("busy.db") + ")"), 1u);
  // The count of 2 includes the line with the path checked just above.
  EXPECT_EQ(linesContaining("Database busy"), 2u);
  EXPECT_FALSE(waiter_->hasOpenResultSets());
  ASSERT_TRUE(holder_->rollback());
}

TEST_F(OLRemoteConfigDatabaseBusyTest, AWriteWaitsForTheHolderToLetGo) {
  waiter_->setMaxBusyRetryTimeInterval(60);
  ASSERT_TRUE(holder_->beginTransaction());
  run(*holder_, "insert into b values (1)");
  std::promise<void> writing;
  std::thread letGo([&] {
    // Waiting for the promise keeps the 150 ms from running out before the main thread is about to
    // write. The 60 second interval leaves ample room beyond that.
    writing.get_future().wait();
    // Only gives the waiter a chance to find the file locked; the outcome does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(holder_->commit());
  });
  writing.set_value();
  foundation::Result<void> write = waiter_->executeUpdate("insert into b values (2)");
  // The thread captures local variables by reference, so it must end before the test body does.
  letGo.join();
  EXPECT_TRUE(write);
  EXPECT_EQ(firstText(*waiter_, "select group_concat(x) from b"), "1,2");
}

}  // namespace
}  // namespace olcommon
