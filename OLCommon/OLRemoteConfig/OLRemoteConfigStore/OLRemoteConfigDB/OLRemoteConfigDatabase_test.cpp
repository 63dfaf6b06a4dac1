/*
 * Exercises the database class directly on one connection: opening and closing, binding arguments,
 * queries, updates, batches, transactions and tracing. Each test starts from an open database with
 * an empty table t, runs statements through the class and compares returned errors, stored rows
 * and captured log lines. Where a state is hard to reach from outside, the raw SQLite handle is
 * used to leak a statement or to register an SQL function that calls back into the database in
 * mid-statement. Many tests end with one more ordinary statement, which shows that the failure
 * before it left the connection usable.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"

#include <sqlite3.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/testing/DatabaseTest.h"

namespace olcommon {
namespace {

class OLRemoteConfigDatabaseTest : public testing::RemoteConfigDBTest {
 protected:
  void SetUp() override {
    db_ = openDatabase();
    run(*db_, "create table t (id integer primary key, a, b)");
  }
  // The default condition "1" is true for every row, so count() gives the size of the whole table.
  std::string count(std::string_view where = "1") {
    return firstText(*db_, "select count(*) from t where " + std::string(where)).value_or("?");
  }
  std::unique_ptr<OLRemoteConfigDatabase> db_;
};

TEST_F(OLRemoteConfigDatabaseTest, VersionTextAndNumber) {
  EXPECT_EQ(OLRemoteConfigDatabase::OLRemoteConfigDBUserVersion(), "2.7.5");
  // The number holds the version as hexadecimal digits: 0x275 is 2 * 256 + 7 * 16 + 5 = 629,
  // matching "2.7.5".
  EXPECT_EQ(OLRemoteConfigDatabase::OLRemoteConfigDBVersion(), 629u);
  EXPECT_TRUE(OLRemoteConfigDatabase::isSQLiteThreadSafe());
  EXPECT_EQ(OLRemoteConfigDatabase::sqliteLibVersion(), sqlite3_libversion());
}

TEST_F(OLRemoteConfigDatabaseTest, OpeningTwiceKeepsTheFirstConnection) {
  sqlite3* first = db_->sqliteHandle();
  EXPECT_TRUE(db_->open());
  // The read-only flags have no effect here: a database that is already open reports success and
  // keeps its handle, so changing flags needs a close() first.
  EXPECT_TRUE(db_->openWithFlags(SQLITE_OPEN_READONLY));
  EXPECT_EQ(db_->sqliteHandle(), first);
  EXPECT_TRUE(db_->goodConnection());
}

TEST_F(OLRemoteConfigDatabaseTest, InMemoryAndTemporaryDatabasesWork) {
  // No path means an in-memory database, while an empty path is passed on as "", which SQLite
  // treats as a temporary database.
  for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional<std::string>("")}) {
    OLRemoteConfigDatabase db(path);
    EXPECT_EQ(db.sqlitePath(), path ? "" : ":memory:");
    ASSERT_TRUE(db.open());
    run(db, "create table m (x)");
    run(db, "insert into m values (?)", {7});
    EXPECT_EQ(firstText(db, "select x from m"), "7");
  }
}

TEST_F(OLRemoteConfigDatabaseTest, AFileThatCannotBeOpenedIsReported) {
  OLRemoteConfigDatabase db(pathOf("missing/dir/x.db"));
  EXPECT_FALSE(db.open());
  EXPECT_FALSE(db.isOpen());
  // 14 is SQLITE_CANTOPEN; the parent directories do not exist and SQLite does not create them.
  EXPECT_EQ(linesContaining("error opening!: 14"), 1u);
}

TEST_F(OLRemoteConfigDatabaseTest, AFileIsNeverOpenedThroughASymbolicLink) {
  // The link points at a database that exists and opens under its own name, so the refusals below
  // come from the link itself.
  std::filesystem::create_symlink(pathOf("test.db"), directory_ / "link.db");
  OLRemoteConfigDatabase db(pathOf("link.db"));
  EXPECT_FALSE(db.open());
  EXPECT_FALSE(db.openWithFlags(SQLITE_OPEN_READONLY));
}

TEST_F(OLRemoteConfigDatabaseTest, AClosedDatabaseRefusesWorkAndIsNotAGoodConnection) {
  db_->close();
  EXPECT_FALSE(db_->isOpen());
  EXPECT_EQ(db_->sqliteHandle(), nullptr);
  EXPECT_FALSE(db_->goodConnection());
  auto rows = db_->executeQuery("select 1");
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().code, SQLITE_MISUSE);
  EXPECT_FALSE(db_->executeUpdate("delete from t"));
  // These two return plain numbers with no room for an error, so a closed database answers 0.
  EXPECT_EQ(db_->lastInsertRowId(), 0);
  EXPECT_EQ(db_->changes(), 0);
  EXPECT_FALSE(db_->interrupt());
  // Four lines for the eight calls made since close(): some of them answer without logging.
  EXPECT_EQ(linesContaining("The OLRemoteConfigDatabase " + db_->description() + " is not open."), 4u);
}

// sqlite3_close refuses to close a connection that still has unfinalized statements, so close()
// must find and finalize them first.
TEST_F(OLRemoteConfigDatabaseTest, CloseFinalizesLeakedStatementsAndStillCloses) {
  for (const char* sql : {"select * from t", "select 1"}) {
    // Prepared behind the class's back and not finalized by the test. The two passes leave two
    // statements, hence two log lines.
    sqlite3_stmt* leaked = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_->sqliteHandle(), sql, -1, &leaked, nullptr), SQLITE_OK);
  }
  db_->close();
  EXPECT_EQ(linesContaining("Closing leaked statement"), 2u);
  EXPECT_FALSE(db_->isOpen());
  EXPECT_EQ(linesContaining("error closing!"), 0u);
  ASSERT_TRUE(db_->open());
  EXPECT_EQ(count(), "0");
}

TEST_F(OLRemoteConfigDatabaseTest, ClosingTheDatabaseClosesItsOpenResultSets) {
  run(*db_, "insert into t (a) values (1)");
  auto rows = db_->executeQuery("select a from t");
  ASSERT_TRUE(rows);
  EXPECT_TRUE(db_->hasOpenResultSets());
  // Destroys the database without calling close(), while the result set is still held by rows.
  db_.reset();
  OLRemoteConfigResultSet& set = *rows.value();
  // Once detached, the result set must answer with empty values and not touch the finalized
  // statement.
  EXPECT_EQ(set.parentDB(), nullptr);
  EXPECT_EQ(set.statement(), nullptr);
  EXPECT_FALSE(set.next());
  EXPECT_EQ(set.stringForColumnIndex(0), std::nullopt);
}

// One set of arguments for an update. succeeds applies to that update only; the query in the loop
// takes two parameters whatever the case.
struct BindCountCase {
  const char* name;
  const char* sql;
  OLRemoteConfigDBArguments arguments;
  bool succeeds;
};

TEST_F(OLRemoteConfigDatabaseTest, ArgumentsMustCoverEveryParameter) {
  const BindCountCase cases[] = {
      {"exact", "insert into t (a, b) values (?, ?)", {1, 2}, true},
      {"surplus ignored", "insert into t (a, b) values (?, ?)", {1, 2, 3}, true},
      {"one missing", "insert into t (a, b) values (?, ?)", {1}, false},
      {"none given", "insert into t (a) values (?)", {}, false},
      {"none needed", "insert into t (a) values (5)", {9}, true},
  };
  for (const BindCountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before each update, since earlier cases have added rows; a refused update must leave
    // this count as it was.
    const std::string before = count();
    foundation::Result<void> update = db_->executeUpdate(c.sql, c.arguments);
    EXPECT_EQ(update.ok(), c.succeeds);
    if (!update) {
      EXPECT_EQ(update.error().domain, kOLRemoteConfigDatabaseErrorDomain);
      EXPECT_EQ(update.error().code, SQLITE_RANGE);
      EXPECT_NE(update.error().localizedDescription.find("(executeUpdate)"), std::string::npos);
      EXPECT_EQ(count(), before);
    }
    auto query = db_->executeQuery("select * from t where a in (?, ?)", c.arguments);
    // Only the cases with 2 and 3 arguments cover both parameters. The ones with 1, 0 and 1 fail,
    // which makes the three executeQuery lines counted below.
    EXPECT_EQ(query.ok(), c.arguments.size() >= 2);
  }
  // Only the "one missing" case gives this text, with 1 argument for 2 parameters; "none given"
  // fails with other numbers and another statement.
  EXPECT_EQ(linesContaining("Error: the bind count (1) is not correct for the # of variables in the query (2) "
                            "(insert into t (a, b) values (?, ?)) (executeUpdate)"),
            1u);
  EXPECT_EQ(linesContaining("Error: the bind count is not correct for the # of variables (executeQuery)"), 3u);
  run(*db_, "insert into t (a) values (?)", {1});
}

TEST_F(OLRemoteConfigDatabaseTest, NamedArgumentsBindByNameAndUnknownNamesAreSkipped) {
  ASSERT_TRUE(db_->executeUpdateWithParameterDictionary("insert into t (a, b) values (:a, :b)", {{"a", 1}, {"b", "x"}}));
  EXPECT_EQ(firstText(*db_, "select b from t where a = 1"), "x");

  // Two entries for two parameters still fail: c matches nothing and is skipped, so :b stays
  // unbound. What counts is the number of names found, not the size of the dictionary.
  EXPECT_FALSE(db_->executeUpdateWithParameterDictionary("insert into t (a, b) values (:a, :b)", {{"a", 2}, {"c", 3}}));
  EXPECT_EQ(linesContaining("Could not find index for c"), 1u);

  // An extra name is logged but does no harm here, because :a, the only parameter, is covered.
  auto rows = db_->executeQueryWithParameterDictionary("select b from t where a = :a", {{"a", 1}, {"extra", 0}});
  ASSERT_TRUE(rows);
  ASSERT_TRUE(rows.value()->next());
  EXPECT_EQ(rows.value()->stringForColumnIndex(0), "x");
  EXPECT_EQ(linesContaining("Could not find index for extra"), 1u);
}

TEST_F(OLRemoteConfigDatabaseTest, EachKindOfValueIsBoundWithItsType) {
  struct Case {
    OLRemoteConfigDBValue value;
    const char* type;
  };
  // The integer 1 << 40 does not fit in 32 bits, so it needs a 64-bit bind. The empty data must
  // still arrive as a blob, although SQLite binds a null data pointer as NULL.
  const Case cases[] = {
      {OLRemoteConfigDBValue(), "null"},
      {std::int64_t{1} << 40, "integer"},
      {1.5, "real"},
      {"text", "text"},
      {OLRemoteConfigDBData{1, 2, 3}, "blob"},
      {OLRemoteConfigDBData{}, "blob"},
      {OLRemoteConfigDBDate(std::chrono::seconds(1700000000)), "real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(firstText(*db_, "select typeof(?)", {c.value}), c.type);
  }
  // length(NULL) would be NULL, so "0" confirms a blob of no bytes.
  EXPECT_EQ(firstText(*db_, "select length(?)", {OLRemoteConfigDBData{}}), "0");
  // A date is stored as seconds since 1970 in a floating-point column value, hence the ".0".
  EXPECT_EQ(firstText(*db_, "select ?", {OLRemoteConfigDBDate(std::chrono::seconds(1700000000))}), "1700000000.0");
}

TEST_F(OLRemoteConfigDatabaseTest, AHostileTextIsStoredAsTextAndCannotChangeTheStatement) {
  run(*db_, "insert into t (a) values ('keep')");
  // Quotes, comment marks, format specifiers and parameter-like marks: each would alter the
  // statement if it were pasted into the SQL instead of bound.
  const std::string hostile[] = {"x'); DROP TABLE t; --", "' OR '1'='1", "%@ %s %n ?; :a", "\"quoted\"\n"};
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    run(*db_, "insert into t (a) values (?)", {text});
    // The table holds two rows here, "keep" and the new one. Had the second text become part of
    // the condition, it would match both and give 2.
    EXPECT_EQ(firstText(*db_, "select count(*) from t where a = ?", {text}), "1");
    run(*db_, "delete from t where a = ?", {text});
  }
  EXPECT_EQ(count(), "1");
  EXPECT_EQ(firstText(*db_, "select a from t"), "keep");
}

TEST_F(OLRemoteConfigDatabaseTest, AnUpdateThatYieldsARowFails) {
  foundation::Result<void> update = db_->executeUpdate("select 1");
  ASSERT_FALSE(update);
  EXPECT_EQ(update.error().domain, kOLRemoteConfigDatabaseErrorDomain);
  // The error code is SQLITE_ROW, which is the step result and not an SQLite error: the statement
  // was valid but gave a row where none is expected.
  EXPECT_EQ(update.error().code, SQLITE_ROW);
  EXPECT_EQ(update.error().localizedDescription, "A executeUpdate is being called with a query string 'select 1'");
  EXPECT_EQ(linesContaining("A executeUpdate is being called with a query string 'select 1'"), 1u);
  EXPECT_EQ(linesContaining("DB Query: select 1"), 1u);
  // Works only if the statement that stopped at its row no longer blocks the connection.
  run(*db_, "insert into t (a) values (1)");
}

TEST_F(OLRemoteConfigDatabaseTest, FailuresCarrySQLiteCodesAndAreLoggedOnlyWithLogsErrors) {
  run(*db_, "insert into t (id) values (1)");
  foundation::Result<void> duplicate = db_->executeUpdate("insert into t (id) values (1)");
  ASSERT_FALSE(duplicate);
  // The error carries the primary code 19, the same number the log line below shows.
  EXPECT_EQ(duplicate.error().code, SQLITE_CONSTRAINT);
  EXPECT_EQ(duplicate.error().localizedDescription, "UNIQUE constraint failed: t.id");
  EXPECT_EQ(linesContaining("Unknown error calling sqlite3_step (19: UNIQUE constraint failed: t.id) eu"), 1u);

  auto bad = db_->executeQuery("selec 1");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, SQLITE_ERROR);
  EXPECT_EQ(linesContaining("DB Error: 1 \"near \"selec\": syntax error\""), 1u);
  EXPECT_EQ(linesContaining("DB Path: " + pathOf("test.db")), 1u);

  // Remembers the number of log lines so that the two failures after setLogsErrors(false) can be
  // shown to add none.
  const std::size_t lines = systemLines().size();
  db_->setLogsErrors(false);
  EXPECT_FALSE(db_->executeUpdate("insert into t (id) values (1)"));
  EXPECT_FALSE(db_->executeUpdate("selec 1"));
  EXPECT_EQ(systemLines().size(), lines);
  EXPECT_TRUE(db_->hadError());
  // The error state is kept without logging and belongs to the latest failure, the syntax error,
  // not to the constraint before it.
  EXPECT_EQ(db_->lastError().code, SQLITE_ERROR);
}

// Called by SQLite while a statement runs, which makes the interrupt arrive in mid-statement
// without a second thread. The database comes in as the function's user data.
void interruptingFunction(sqlite3_context* context, int, sqlite3_value**) {
  static_cast<OLRemoteConfigDatabase*>(sqlite3_user_data(context))->interrupt();
  sqlite3_result_int(context, 1);
}

TEST_F(OLRemoteConfigDatabaseTest, AnInterruptedUpdateFailsWithTheInterruptCode) {
  sqlite3_create_function(db_->sqliteHandle(), "interrupting", 0, SQLITE_UTF8, db_.get(), &interruptingFunction,
                          nullptr, nullptr);
  foundation::Result<void> update =
      db_->executeUpdate("insert into t (a) select interrupting() from (select 1 union all select 2)");
  ASSERT_FALSE(update);
  EXPECT_EQ(update.error().code, SQLITE_INTERRUPT);
  EXPECT_EQ(linesContaining("Error calling sqlite3_step. Query was interrupted (9: interrupted) SQLITE_INTERRUPT"), 1u);
  // SQLite undoes the interrupted insert as a whole, so not even its first row stays.
  EXPECT_EQ(count(), "0");
  run(*db_, "insert into t (a) values (1)");
}

// Carries the database into the SQL function and the outcomes back. rowId starts at -1 so that the
// expected 0 shows the function really ran.
struct NestedUse {
  OLRemoteConfigDatabase* db;
  bool queryRefused = false;
  bool updateRefused = false;
  std::int64_t rowId = -1;
};

// Runs inside the outer insert and tries a query, an update and a row id lookup on the same
// database.
void nestingFunction(sqlite3_context* context, int, sqlite3_value**) {
  auto* nested = static_cast<NestedUse*>(sqlite3_user_data(context));
  nested->queryRefused = !nested->db->executeQuery("select 1");
  nested->updateRefused = !nested->db->executeUpdate("delete from t");
  nested->rowId = nested->db->lastInsertRowId();
  sqlite3_result_int(context, 7);
}

TEST_F(OLRemoteConfigDatabaseTest, AStatementStartedInsideAnotherIsRefused) {
  run(*db_, "insert into t (a) values (1)");
  NestedUse nested{db_.get()};
  sqlite3_create_function(db_->sqliteHandle(), "nesting", 0, SQLITE_UTF8, &nested, &nestingFunction, nullptr, nullptr);
  run(*db_, "insert into t (a) values (nesting())");
  EXPECT_TRUE(nested.queryRefused);
  EXPECT_TRUE(nested.updateRefused);
  // A row has been inserted already, so SQLite's own answer would be 1; the 0 comes from the
  // refusal.
  EXPECT_EQ(nested.rowId, 0);
  // One line for each of the three calls made by nestingFunction.
  EXPECT_EQ(linesContaining("The OLRemoteConfigDatabase " + db_->description() + " is currently in use."), 3u);
  // Both rows are present: the nested delete did not run and the outer insert completed, storing
  // the function's 7.
  EXPECT_EQ(count(), "2");
  EXPECT_EQ(count("a = 7"), "1");
}

TEST_F(OLRemoteConfigDatabaseTest, TransactionsCommitOrRollBack) {
  ASSERT_TRUE(db_->beginTransaction());
  EXPECT_TRUE(db_->inTransaction());
  // SQLite has no nested transactions through BEGIN. The second one fails and leaves the first
  // open, so the insert below can still be rolled back.
  EXPECT_FALSE(db_->beginTransaction());
  EXPECT_TRUE(db_->inTransaction());
  run(*db_, "insert into t (a) values (1)");
  ASSERT_TRUE(db_->rollback());
  EXPECT_FALSE(db_->inTransaction());
  EXPECT_EQ(count(), "0");

  ASSERT_TRUE(db_->beginTransaction());
  run(*db_, "insert into t (a) values (2)");
  // The id is 1 again because the earlier insert was rolled back and the column is not
  // AUTOINCREMENT.
  EXPECT_EQ(db_->lastInsertRowId(), 1);
  EXPECT_EQ(db_->changes(), 1);
  ASSERT_TRUE(db_->commit());
  EXPECT_FALSE(db_->inTransaction());
  // With no transaction open, a commit is an error and not a silent success.
  EXPECT_FALSE(db_->commit());
  EXPECT_EQ(count("a = 2"), "1");
}

TEST_F(OLRemoteConfigDatabaseTest, BatchesRunEveryStatementAndHandRowsOver) {
  ASSERT_TRUE(db_->executeStatements("insert into t (a, b) values (1, 'x'); insert into t (a) values (2);"));
  std::vector<OLRemoteConfigDatabase::BatchRow> rows;
  ASSERT_TRUE(db_->executeStatements("select a, b from t order by a", [&](const OLRemoteConfigDatabase::BatchRow& row) {
    rows.push_back(row);
    // Returning 0 asks for the next row.
    return 0;
  }));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("b"), "x");
  // The second row has no b: NULL arrives as an entry without a value, and the key is still there.
  EXPECT_EQ(rows[1].at("b"), std::nullopt);

  int seen = 0;
  // The first call returns 1, and a non-zero result stops the batch with SQLITE_ABORT, so seen
  // stays at 1 although t has two rows.
  foundation::Result<void> stopped = db_->executeStatements("select a from t", [&](const auto&) { return ++seen; });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().code, SQLITE_ABORT);
  EXPECT_EQ(seen, 1);

  // The batch is not one transaction: the insert before the bad statement stays, which brings the
  // count from 2 to 3.
  EXPECT_FALSE(db_->executeStatements("insert into t (a) values (3); bogus;"));
  EXPECT_EQ(linesContaining("Error inserting batch: near \"bogus\": syntax error"), 1u);
  EXPECT_EQ(count(), "3");
}

TEST_F(OLRemoteConfigDatabaseTest, TracedStatementsShowTheirArguments) {
  db_->setTraceExecution(true);
  // The trace keeps the placeholders in the SQL and lists the arguments on lines of their own. The
  // blob is shown by its size, not its bytes.
  run(*db_, "insert into t (a, b) values (?, ?)", {5, OLRemoteConfigDBData{1, 2, 3}});
  ASSERT_TRUE(db_->executeUpdateWithParameterDictionary("update t set b = :b", {{"b", "y"}}));
  auto rows = db_->executeQuery("select a from t");
  ASSERT_TRUE(rows);
  const std::string self = db_->description();
  EXPECT_EQ(linesContaining(self + " executeUpdate: insert into t (a, b) values (?, ?)"), 1u);
  EXPECT_EQ(linesContaining("obj: 5"), 1u);
  EXPECT_EQ(linesContaining("data: 3 bytes"), 1u);
  EXPECT_EQ(linesContaining(":b = y"), 1u);
  EXPECT_EQ(linesContaining(self + " executeQuery: select a from t"), 1u);
}

}  // namespace
}  // namespace olcommon
