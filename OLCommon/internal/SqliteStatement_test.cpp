/*
 * Runs the statement layer against a real database in a temporary directory. The fixture opens it
 * and makes a two-column table, and the tests then judge both the returned errors and the number
 * of rows left behind. They cover text with more or less than one statement, values that cannot be
 * bound, and the reuse of a statement after such a failure.
 */
#include "OLCommon/internal/SqliteStatement.h"

#include <gtest/gtest.h>

#include "platform/foundation/testing/TemporaryDirectory.h"

namespace olcommon::internal {
namespace {

class SqliteStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Result<SqliteConnection> opened = openDatabase(directory_ / "test.db");
    ASSERT_TRUE(opened);
    connection_ = std::move(opened).value();
    ASSERT_TRUE(execute(db(), "CREATE TABLE t (a, b)"));
  }
  sqlite3* db() const { return connection_.get(); }
  std::int64_t rowCount() const {
    foundation::Result<std::int64_t> count = queryInteger(db(), "SELECT COUNT(*) FROM t");
    // A failed count gives -1, which no expected row count equals.
    return count ? count.value() : -1;
  }

  foundation::testing::TemporaryDirectory directory_;
  // Declared after the directory, so the connection closes before the directory is removed.
  SqliteConnection connection_;
};

TEST_F(SqliteStatementTest, ASingleStatementMayEndInBlanksAndCommentsButNoOtherStatement) {
  struct Case {
    const char* sql;
    bool prepared;
  };
  const Case cases[] = {
      {"INSERT INTO t VALUES (1, 2)", true},
      {"INSERT INTO t VALUES (1, 2); \n;", true},
      {"INSERT INTO t VALUES (1, 2); -- a note", true},
      {"INSERT INTO t VALUES (1, 2); DELETE FROM t", false},
      {"INSERT INTO t VALUES (1, 2); not SQL", false},
      {" ; ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    foundation::Result<SqliteStatement> statement = SqliteStatement::prepareSingle(db(), c.sql);
    ASSERT_EQ(statement.ok(), c.prepared);
    if (statement) EXPECT_TRUE(statement.value().run());
    if (!statement) EXPECT_EQ(statement.error().code, SQLITE_ERROR);
  }
  // The first three cases insert one row each. Had the refused pair run, its DELETE would have
  // emptied the table.
  EXPECT_EQ(rowCount(), 3) << "what was refused did not run";
}

TEST_F(SqliteStatementTest, AValueThatCannotBeBoundFailsTheStatementInsteadOfStoringNull) {
  // The limit belongs to this connection, and the 17 characters below are one more than it allows.
  sqlite3_limit(db(), SQLITE_LIMIT_LENGTH, 16);
  struct Case {
    const char* name;
    int index;
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"no such parameter", 3, "x", SQLITE_RANGE},
      {"text over the length limit", 2, std::string(17, 'x'), SQLITE_TOOBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first value binds well in both cases. Without the kept failure the insert would go
    // through with NULL in the second column, and the count below would be 1.
    foundation::Result<void> inserted = execute(db(), "INSERT INTO t VALUES (?, ?)", [&](SqliteStatement& statement) {
      statement.bind(1, std::int64_t{1});
      statement.bind(c.index, c.text);
    });
    ASSERT_FALSE(inserted);
    EXPECT_EQ(inserted.error().domain, kSQLiteErrorDomain);
    EXPECT_EQ(inserted.error().code, c.code);
    EXPECT_EQ(rowCount(), 0);
  }
}

TEST_F(SqliteStatementTest, AResetStatementBindsAfreshAfterAFailedValue) {
  foundation::Result<SqliteStatement> insert = SqliteStatement::prepare(db(), "INSERT INTO t VALUES (?, ?)");
  ASSERT_TRUE(insert);
  // The statement has two parameters, so index 3 fails; the two good values after the reset must
  // not meet that old failure.
  insert.value().bind(3, "x");
  EXPECT_FALSE(insert.value().run());
  insert.value().reset();
  insert.value().bind(1, "a");
  insert.value().bind(2, "b");
  EXPECT_TRUE(insert.value().run());
  EXPECT_EQ(rowCount(), 1);
}

}  // namespace
}  // namespace olcommon::internal
