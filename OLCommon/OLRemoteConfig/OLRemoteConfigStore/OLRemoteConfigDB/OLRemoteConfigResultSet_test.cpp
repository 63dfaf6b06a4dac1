/*
 * Runs result sets against a real SQLite database, getting each one from executeQuery. The fixture
 * gives every test a fresh table with one row that has a column for each storage type. The tests
 * cover when a set closes, how columns convert, what blank reads return and how a failed step is
 * reported. Log lines are counted as well, since a missing name or a missing row shows up there.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigResultSet.h"

#include <sqlite3.h>

#include <cstring>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/testing/DatabaseTest.h"

namespace olcommon {
namespace {

// One row: columns 0 "Whole" 42, 1 "Real" 1.5, 2 "Words" "héllo", 3 "Bytes" {1, 2, 3}, 4 "Blank" NULL.
class OLRemoteConfigResultSetTest : public testing::RemoteConfigDBTest {
 protected:
  void SetUp() override {
    db_ = openDatabase();
    run(*db_, "create table r (Whole integer, Real real, Words text, Bytes blob, Blank)");
    // The values are bound in column order, and the default-constructed value stores NULL in
    // Blank.
    run(*db_, "insert into r values (?, ?, ?, ?, ?)",
        {42, 1.5, "héllo", OLRemoteConfigDBData{1, 2, 3}, OLRemoteConfigDBValue()});
  }
  // Returns a set already standing on the row, so tests can read columns at once. The checks are
  // EXPECT because gtest's ASSERT macros need a function that returns void.
  std::unique_ptr<OLRemoteConfigResultSet> firstRow() {
    auto rows = db_->executeQuery("select * from r");
    EXPECT_TRUE(rows);
    EXPECT_TRUE(rows.value()->next());
    return std::move(rows).value();
  }
  // As a fixture member it outlives the sets local to a test body, whose destructors still call
  // into the database.
  std::unique_ptr<OLRemoteConfigDatabase> db_;
};

TEST_F(OLRemoteConfigResultSetTest, AQueryWithoutRowsClosesAtItsFirstStep) {
  auto rows = db_->executeQuery("select * from r where Whole = 0");
  ASSERT_TRUE(rows);
  // The database counts the set as open from executeQuery on, before any step.
  EXPECT_TRUE(db_->hasOpenResultSets());
  foundation::Result<bool> step = rows.value()->nextWithError();
  ASSERT_TRUE(step);
  // Reaching the end is a successful step with the value false, not an error.
  EXPECT_FALSE(step.value());
  EXPECT_FALSE(db_->hasOpenResultSets());
  EXPECT_EQ(rows.value()->statement(), nullptr);
  // The step has already closed the set, so this second close must do nothing.
  rows.value()->close();

  // Stepping once more is an error, which tells a closed set apart from one that has just run out
  // of rows.
  foundation::Result<bool> again = rows.value()->nextWithError();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, SQLITE_MISUSE);
  EXPECT_EQ(again.error().localizedDescription, "parentDB does not exist");
}

TEST_F(OLRemoteConfigResultSetTest, RowsAreWalkedInOrderAndTheSetClosesAtTheEnd) {
  // Only Whole is given, so the other columns of this second row are NULL; the query reads Whole
  // alone.
  run(*db_, "insert into r (Whole) values (43)");
  auto rows = db_->executeQuery("select Whole from r order by Whole");
  ASSERT_TRUE(rows);
  OLRemoteConfigResultSet& set = *rows.value();
  EXPECT_EQ(set.query(), "select Whole from r order by Whole");
  std::vector<int> seen;
  while (set.next()) {
    // Asked straight after the step, while the connection's last result is still SQLITE_ROW.
    EXPECT_TRUE(set.hasAnotherRow());
    seen.push_back(set.intForColumn("whole"));
  }
  EXPECT_EQ(seen, (std::vector<int>{42, 43}));
  // The last step closed the set and cleared its database pointer, so the answer is false whatever
  // the connection reports.
  EXPECT_FALSE(set.hasAnotherRow());
  EXPECT_FALSE(db_->hasOpenResultSets());
}

TEST_F(OLRemoteConfigResultSetTest, TypedAccessorsReadEachColumn) {
  auto set = firstRow();
  EXPECT_EQ(set->columnCount(), 5);
  EXPECT_EQ(set->intForColumnIndex(0), 42);
  // The name is given in another case than the column's to go through the lower-cased lookup.
  EXPECT_EQ(set->longForColumn("WHOLE"), 42);
  EXPECT_EQ(set->longLongIntForColumnIndex(0), 42);
  EXPECT_EQ(set->unsignedLongLongIntForColumnIndex(0), 42u);
  EXPECT_TRUE(set->boolForColumnIndex(0));
  // NULL reads as the integer 0, and so as false.
  EXPECT_FALSE(set->boolForColumnIndex(4));
  EXPECT_DOUBLE_EQ(set->doubleForColumn("real"), 1.5);
  EXPECT_EQ(set->stringForColumn("Words"), "héllo");
  // SQLite converts the stored integer to text on request.
  EXPECT_EQ(set->stringForColumnIndex(0), "42");
  EXPECT_STREQ(set->UTF8StringForColumn("words"), "héllo");
  EXPECT_EQ(set->dataForColumn("bytes"), (OLRemoteConfigDBData{1, 2, 3}));
  ASSERT_TRUE(set->dataNoCopyForColumnIndex(3));
  EXPECT_EQ(set->dataNoCopyForColumnIndex(3)->size(), 3u);
  // This database has no date format set, so the number is taken as seconds: 1.5 s is 1500 ms.
  EXPECT_EQ(set->dateForColumnIndex(1), OLRemoteConfigDBDate(std::chrono::milliseconds(1500)));
  EXPECT_EQ(set->columnNameForIndex(2), "Words");
  // Keys are lower case, and at() would throw for "Blank".
  EXPECT_EQ(set->columnNameToIndexMap().at("blank"), 4);
}

TEST_F(OLRemoteConfigResultSetTest, NullOutOfRangeAndUnknownColumnsGiveBlank) {
  auto set = firstRow();
  EXPECT_TRUE(set->columnIsNull("Blank"));
  EXPECT_FALSE(set->columnIndexIsNull(0));
  // 4 is the NULL column; -1 and 5 lie just outside the valid range of 0 to 4. All three must read
  // alike here.
  for (int index : {4, -1, 5}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(set->stringForColumnIndex(index), std::nullopt);
    EXPECT_EQ(set->dataForColumnIndex(index), std::nullopt);
    EXPECT_EQ(set->dateForColumnIndex(index), std::nullopt);
    EXPECT_EQ(set->UTF8StringForColumnIndex(index), nullptr);
    EXPECT_EQ(set->intForColumnIndex(index), 0);
  }
  // Objects do tell the two cases apart: NULL is a value holding nothing, while an index out of
  // range gives no value at all.
  EXPECT_EQ(set->objectForColumnIndex(4), OLRemoteConfigDBValue());
  EXPECT_EQ(set->objectForColumnIndex(5), std::nullopt);
  EXPECT_EQ(set->stringForColumn("missing"), std::nullopt);
  EXPECT_EQ(set->doubleForColumn("missing"), 0.0);
  EXPECT_EQ(set->columnIndexForName("missing"), -1);
  // One warning for each of the three lookups of "missing" above: as text, as a double and as an
  // index.
  EXPECT_EQ(linesContaining("Warning: I could not find the column named 'missing'."), 3u);
}

TEST_F(OLRemoteConfigResultSetTest, ObjectsFollowTheColumnsStoredType) {
  auto set = firstRow();
  // The expected value is a 64-bit integer because objectForColumnIndex reads integers through
  // longForColumnIndex.
  EXPECT_EQ(set->objectForColumn("Whole"), OLRemoteConfigDBValue(std::int64_t{42}));
  EXPECT_EQ(set->objectForColumn("Real"), OLRemoteConfigDBValue(1.5));
  EXPECT_EQ(set->objectForColumn("Words"), OLRemoteConfigDBValue(std::string("héllo")));
  EXPECT_EQ(set->objectForColumn("Bytes"), OLRemoteConfigDBValue(OLRemoteConfigDBData{1, 2, 3}));
  EXPECT_EQ((*set)["whole"], set->objectForColumn("Whole")) << "subscripts by name and by index";
  // The name resolves to index 1, so this goes through the int subscript.
  EXPECT_EQ((*set)[set->columnIndexForName("real")], OLRemoteConfigDBValue(1.5));
}

// Stored rows and their readers take an empty blob for no data at all.
TEST_F(OLRemoteConfigResultSetTest, ANullOrEmptyBlobIsNoDataAndTheNullObject) {
  // `stored` is bound to the query, `data` is what the blob readers should give and `object` what
  // the typed reader should give.
  struct Case {
    const char* name;
    OLRemoteConfigDBValue stored;
    std::optional<OLRemoteConfigDBData> data;
    OLRemoteConfigDBValue object;
  };
  // The single zero byte shows that the length decides, not the content: it is data, while the
  // empty blob is not.
  const Case cases[] = {
      {"NULL", OLRemoteConfigDBValue(), std::nullopt, OLRemoteConfigDBValue()},
      {"empty blob", OLRemoteConfigDBData{}, std::nullopt, OLRemoteConfigDBValue()},
      {"one zero byte", OLRemoteConfigDBData{0}, OLRemoteConfigDBData{0}, OLRemoteConfigDBData{0}},
      {"three bytes", OLRemoteConfigDBData{1, 2, 3}, OLRemoteConfigDBData{1, 2, 3}, OLRemoteConfigDBData{1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Selecting the bound value directly brings it back with no table column in between; the alias
    // gives it a name to look up.
    auto rows = db_->executeQuery("select ? as Bytes", {c.stored});
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows.value()->next());
    EXPECT_EQ(rows.value()->dataForColumnIndex(0), c.data);
    EXPECT_EQ(rows.value()->dataForColumn("bytes"), c.data);
    EXPECT_EQ(rows.value()->objectForColumnIndex(0), c.object);
    // The key stays in the row even when its value is the null object.
    EXPECT_EQ(rows.value()->resultDictionary(), (OLRemoteConfigDBRow{{"Bytes", c.object}}));
  }
}

TEST_F(OLRemoteConfigResultSetTest, RowDictionariesKeepOrLowerTheColumnNames) {
  auto set = firstRow();
  const OLRemoteConfigDBRow expected = {{"Whole", std::int64_t{42}},
                                        {"Real", 1.5},
                                        {"Words", std::string("héllo")},
                                        {"Bytes", OLRemoteConfigDBData{1, 2, 3}},
                                        {"Blank", OLRemoteConfigDBValue()}};
  EXPECT_EQ(set->resultDictionary(), expected);
  const std::optional<OLRemoteConfigDBRow> lower = set->resultDict();
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->at("words"), OLRemoteConfigDBValue(std::string("héllo")));
  // The original spelling is no longer a key in the lower-cased row.
  EXPECT_EQ(lower->count("Words"), 0u);

  // This set is never stepped, so it has five columns but no current row, and the dictionary must
  // be nothing.
  auto unread = db_->executeQuery("select * from r");
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread.value()->resultDictionary(), std::nullopt);
  // Exactly one warning also shows that the two dictionaries read from the first set logged none.
  EXPECT_EQ(linesContaining("Warning: There seem to be no columns in this set."), 1u);
}

TEST_F(OLRemoteConfigResultSetTest, AFailingStepClosesTheSetWithTheConnectionsError) {
  // The lowest 64-bit integer, -9223372036854775808, has no positive counterpart, so abs()
  // overflows. That happens when the row is computed, so executeQuery still succeeds and the step
  // fails.
  auto rows = db_->executeQuery("select abs(?)", {std::numeric_limits<std::int64_t>::min()});
  ASSERT_TRUE(rows);
  foundation::Result<bool> step = rows.value()->nextWithError();
  ASSERT_FALSE(step);
  EXPECT_EQ(step.error().domain, kOLRemoteConfigDatabaseErrorDomain);
  EXPECT_EQ(step.error().code, SQLITE_ERROR);
  EXPECT_EQ(step.error().localizedDescription, "integer overflow");
  // The 1 is SQLITE_ERROR, followed by the connection's own message.
  EXPECT_EQ(linesContaining("Error calling sqlite3_step (1: integer overflow) rs"), 1u);
  EXPECT_FALSE(db_->hasOpenResultSets());
}

}  // namespace
}  // namespace olcommon
