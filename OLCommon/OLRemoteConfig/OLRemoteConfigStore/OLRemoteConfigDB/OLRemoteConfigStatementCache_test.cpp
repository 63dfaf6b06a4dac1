/*
 * Checks when the database's statement cache reuses, keeps and finalizes prepared statements. The
 * fixture makes table c and then turns caching on, so that each test starts with an empty table.
 * Reuse is judged by comparing statement pointers, and lifetime by asking SQLite itself how many
 * statements the connection still holds.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigStatement.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/testing/DatabaseTest.h"

namespace olcommon {
namespace {

constexpr const char* kCachedSelect = "select a from c where a > ?";
constexpr const char* kCachedInsert = "insert into c (a) values (?)";

class OLRemoteConfigStatementCacheTest : public testing::RemoteConfigDBTest {
 protected:
  void SetUp() override {
    db_ = openDatabase();
    // Runs before caching is turned on, so this statement is not kept and does not add to the
    // counts below.
    run(*db_, "create table c (a)");
    db_->setShouldCacheStatements(true);
  }
  // Statements alive on the connection.
  int preparedStatements() const {
    int alive = 0;
    // SQLite answers the connection's first statement for a null predecessor, and null after the
    // last one, which ends the loop.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_->sqliteHandle(), nullptr); s; s = sqlite3_next_stmt(db_->sqliteHandle(), s)) {
      ++alive;
    }
    return alive;
  }
  std::unique_ptr<OLRemoteConfigDatabase> db_;
};

TEST_F(OLRemoteConfigStatementCacheTest, AStatementInUseIsNotHandedOutAgainButIsReusedOnceFree) {
  run(*db_, kCachedInsert, {1});
  auto first = db_->executeQuery(kCachedSelect, {0});
  auto second = db_->executeQuery(kCachedSelect, {0});
  ASSERT_TRUE(first && second);
  const OLRemoteConfigStatement* firstStatement = first.value()->statement();
  // The first result set is still open, so the same text needs a second statement; sharing one
  // would rebind and rewind the rows being read.
  EXPECT_NE(second.value()->statement(), firstStatement);
  EXPECT_TRUE(firstStatement->inUse());
  EXPECT_EQ(firstStatement->query(), kCachedSelect);

  ASSERT_TRUE(first.value()->next());
  first.value()->close();
  EXPECT_FALSE(firstStatement->inUse());
  // The second result set stays open, so the statement just freed is the one to hand out.
  auto third = db_->executeQuery(kCachedSelect, {5});
  ASSERT_TRUE(third);
  EXPECT_EQ(third.value()->statement(), firstStatement);
  // The first and third queries used this statement; the second had its own and does not count
  // here.
  EXPECT_EQ(firstStatement->useCount(), 2);
  EXPECT_NE(firstStatement->description().find("2 hit(s) for query select a from c where a > ?"), std::string::npos);
  // Bound afresh: the new argument, not the old one, decides the rows.
  EXPECT_FALSE(third.value()->next());
}

TEST_F(OLRemoteConfigStatementCacheTest, UpdatesKeepOnePreparedStatementPerText) {
  for (int i = 0; i < 3; ++i) run(*db_, kCachedInsert, {i});
  EXPECT_EQ(preparedStatements(), 1);
  // Turning caching off also finalizes the statement already kept, and the inserts after it leave
  // none behind.
  db_->setShouldCacheStatements(false);
  EXPECT_EQ(preparedStatements(), 0);
  for (int i = 0; i < 3; ++i) run(*db_, kCachedInsert, {i});
  EXPECT_EQ(preparedStatements(), 0);
  EXPECT_EQ(firstText(*db_, "select count(*) from c"), "6");
}

TEST_F(OLRemoteConfigStatementCacheTest, ACachedStatementSurvivesAFailedBinding) {
  run(*db_, kCachedInsert, {1});
  // The text has one placeholder and gets no argument, so the update fails; the next insert shows
  // that the text still runs.
  EXPECT_FALSE(db_->executeUpdate(kCachedInsert, {}));
  run(*db_, kCachedInsert, {2});

  db_->executeQuery(kCachedSelect, {0}).value()->close();
  EXPECT_FALSE(db_->executeQuery(kCachedSelect, {}));
  // The table holds 1 and 2, so a > 1 leaves the single row 2.
  auto rows = db_->executeQuery(kCachedSelect, {1});
  ASSERT_TRUE(rows);
  ASSERT_TRUE(rows.value()->next());
  EXPECT_EQ(rows.value()->intForColumnIndex(0), 2);
  EXPECT_EQ(preparedStatements(), 2);
}

TEST_F(OLRemoteConfigStatementCacheTest, ClearingTheCacheFinalizesItsStatements) {
  run(*db_, kCachedInsert, {1});
  db_->executeQuery(kCachedSelect, {0}).value()->close();
  EXPECT_EQ(preparedStatements(), 2);
  db_->clearCachedStatements();
  EXPECT_EQ(preparedStatements(), 0);
  // Clearing drops the statements but leaves caching on, so the next insert is kept again and the
  // count returns to 1.
  EXPECT_TRUE(db_->shouldCacheStatements());
  run(*db_, kCachedInsert, {2});
  EXPECT_EQ(preparedStatements(), 1);
}

}  // namespace
}  // namespace olcommon
