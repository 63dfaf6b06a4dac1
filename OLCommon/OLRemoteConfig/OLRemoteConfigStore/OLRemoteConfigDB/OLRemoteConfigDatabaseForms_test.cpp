// The printf-like and variadic forms, dates, SQL-function helpers, file URLs and the smaller
// switches of OLRemoteConfigDatabase.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabaseQueue.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/testing/DatabaseTest.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

using namespace std::chrono_literals;

// Gives each test a connection and an empty table whose columns declare no type. SQLite therefore
// converts nothing on insert, and typeof shows exactly the type that was bound.
class OLRemoteConfigDatabaseFormsTest : public testing::RemoteConfigDBTest {
 protected:
  void SetUp() override {
    db_ = openDatabase();
    run(*db_, "create table t (a, b)");
  }
  // typeof(a) and a's text of the one row.
  std::string stored() {
    // Joining anything with NULL gives NULL in SQL, so without coalesce a stored NULL would lose
    // its "null:" prefix as well.
    auto rows = db_->executeQuery("select typeof(a) || ':' || coalesce(a, 'NULL') from t");
    std::string text = rows && rows.value()->next() ? rows.value()->stringForColumnIndex(0).value_or("?") : "no row";
    // Emptying the table lets the next case insert its own single row.
    run(*db_, "delete from t");
    return text;
  }
  std::unique_ptr<OLRemoteConfigDatabase> db_;
};

TEST_F(OLRemoteConfigDatabaseFormsTest, EveryFormatSpecifierBindsItsArgumentAndNoTextBecomesSQL) {
  OLRemoteConfigDatabase& db = *db_;
  struct Case {
    std::string name;
    // Held as a function so that the insert runs inside the loop, after stored() has removed the
    // previous case's row.
    std::function<foundation::Result<void>()> insert;
    std::string expected;
  };
  // Pasted into the SQL, this text would close the literal, drop the table and comment out the
  // rest. Bound as an argument, it has to come back unchanged, percent signs included.
  const std::string hostile = "x'); drop table t; -- 100% \"%d\"";
  // Integers are cut to the width their specifier names. 4294967297 is 2^32 + 1, so %i keeps 1;
  // 70000 - 65536 leaves 4464 for %hi; -1 becomes 4294967295 in 32 unsigned bits and 65535 in 16.
  // %g passes 0.1 through a float, whose nearest value prints as 0.100000001490116 with 15
  // significant digits. %f makes a real even of the integer 3.
  const std::vector<Case> cases = {
      {"%@ text with a quote and %", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%@)", hostile); },
       "text:" + hostile},
      {"%@ absent writes NULL", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%@)", nullptr); },
       "null:NULL"},
      {"%@ an empty optional", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%@)", std::optional<int>()); },
       "null:NULL"},
      {"%@ a number", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%@)", 2.5); }, "real:2.5"},
      {"%@ data", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%@)", OLRemoteConfigDBData{'h', 'i'}); },
       "blob:hi"},
      {"%d", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%d)", 42); }, "integer:42"},
      {"%D", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%D)", -7); }, "integer:-7"},
      {"%i cuts to int", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%i)", 4294967297LL); },
       "integer:1"},
      {"%u", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%u)", -1); }, "integer:4294967295"},
      {"%U", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%U)", 7u); }, "integer:7"},
      {"%hi", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%hi)", 70000); }, "integer:4464"},
      {"%hu", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%hu)", -1); }, "integer:65535"},
      {"%ld", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%ld)", std::numeric_limits<std::int64_t>::min()); },
       "integer:-9223372036854775808"},
      {"%lu", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%lu)", 5ul); }, "integer:5"},
      {"%lld", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%lld)", 1LL << 40); }, "integer:1099511627776"},
      {"%llu", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%llu)", 9ull); }, "integer:9"},
      {"%qi", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%qi)", -3); }, "integer:-3"},
      {"%qu", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%qu)", 3u); }, "integer:3"},
      {"%c", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%c)", '\''); }, "text:'"},
      {"%f", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%f)", 1.25); }, "real:1.25"},
      {"%f of an integer", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%f)", 3); }, "real:3.0"},
      {"%g stored as float", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%g)", 0.1); },
       "real:0.100000001490116"},
      {"%s", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%s)", "it's"); }, "text:it's"},
      {"%% is one %", [&] { return db.executeUpdateWithFormat("insert into t (a) values ('100%%' || %d)", 1); },
       "text:100%1"},
      {"%x takes nothing and writes x", [&] { return db.executeUpdateWithFormat("insert into t (a) values (1%x)"); },
       "no row"},
      {"%h and %l alone write their letter", [&] { return db.executeUpdateWithFormat("insert into t (a) values (%d) %l", 1); },
       "no row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::Result<void> inserted = c.insert();
    // Here the leftover letters become part of the SQL, as in "values (1x)", which does not
    // compile. The insert fails and stored() finds an empty table.
    if (c.expected == "no row") {
      EXPECT_FALSE(inserted) << "the letters make the SQL wrong, not a parameter";
    } else {
      ASSERT_TRUE(inserted) << inserted.error().localizedDescription;
    }
    EXPECT_EQ(stored(), c.expected);
  }
  // sqlite_master lists the schema, so a count of 1 shows that no case dropped or duplicated the
  // table.
  EXPECT_EQ(firstText(db, "select count(*) from sqlite_master where name = 't'"), "1") << "the table stands";
}

TEST_F(OLRemoteConfigDatabaseFormsTest, AnArgumentOfTheWrongKindOrCountFailsTheCall) {
  struct Case {
    std::string name;
    foundation::Result<void> result;
  };
  // All five calls run while the array is being built; the loop afterwards only looks at their
  // results.
  const Case cases[] = {
      {"%d with text", db_->executeUpdateWithFormat("insert into t (a) values (%d)", "1")},
      {"%s with a number", db_->executeUpdateWithFormat("insert into t (a) values (%s)", 1)},
      {"%c with text", db_->executeUpdateWithFormat("insert into t (a) values (%c)", "x")},
      {"too few", db_->executeUpdateWithFormat("insert into t (a, b) values (%d, %d)", 1)},
      {"too many", db_->executeUpdateWithFormat("insert into t (a) values (%d)", 1, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result);
    // The same code that prepareForUse returns for a wrong bind count, so callers see one code for
    // wrong kinds and wrong counts alike.
    EXPECT_EQ(c.result.error().code, SQLITE_RANGE);
  }
  // None of the five calls may have written a row, not even the one with an argument too many.
  EXPECT_EQ(stored(), "no row");
}

TEST_F(OLRemoteConfigDatabaseFormsTest, QueriesTakeFormatsAndVariadicArgumentsToo) {
  ASSERT_TRUE(db_->executeUpdateWithVAList("insert into t (a, b) values (?, ?)", OLRemoteConfigDBVAList("O'Brien", 7)));
  // Both conditions have to see their own argument: the name matches despite its quote, and 7 is
  // greater than 6.
  auto found = db_->executeQueryWithFormat("select b from t where a = %@ and b > %d", std::string("O'Brien"), 6);
  ASSERT_TRUE(found);
  ASSERT_TRUE(found.value()->next());
  EXPECT_EQ(found.value()->intForColumnIndex(0), 7);
  found.value()->close();
  // Read as SQL this would match every row. As a bound value it is compared whole with `a`, which
  // holds "O'Brien", so nothing is found.
  auto none = db_->executeQueryWithVAList("select b from t where a = ?", OLRemoteConfigDBVAList("O'Brien' or 1=1 --"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none.value()->next());
}

TEST_F(OLRemoteConfigDatabaseFormsTest, DatesAreStoredAsTextOfTheDateFormatOrAsSeconds) {
  // 5 March 2024, 07:08:09.250 UTC. The quarter second can be held exactly by a double, so the
  // comparisons below need no tolerance.
  const OLRemoteConfigDBDate date = OLRemoteConfigDBDate(std::chrono::sys_days(std::chrono::year(2024) / 3 / 5).time_since_epoch()) +
                                    7h + 8min + 9s + 250ms;
  run(*db_, "insert into t (a) values (?)", {date});
  // With no date format a date is stored as seconds since 1970: 19787 days of 86400 seconds make
  // 1709596800, the time of day adds 25689, and the milliseconds add 0.25.
  EXPECT_EQ(stored(), "real:1709622489.25");

  EXPECT_FALSE(db_->hasDateFormatter());
  // From here on the same date is bound as text, because storedForm asks the formatter first.
  db_->setDateFormat(OLRemoteConfigDatabase::storeableDateFormat("yyyy-MM-dd'T'HH:mm:ss.SSS Z"));
  EXPECT_TRUE(db_->hasDateFormatter());
  EXPECT_EQ(db_->stringFromDate(date), "2024-03-05T07:08:09.250 +0000");
  run(*db_, "insert into t (a) values (?)", {date});
  auto rows = db_->executeQuery("select a from t");
  ASSERT_TRUE(rows && rows.value()->next());
  EXPECT_EQ(rows.value()->stringForColumnIndex(0), "2024-03-05T07:08:09.250 +0000");
  // The text goes back through the same format, and the milliseconds survive the round trip.
  EXPECT_EQ(rows.value()->dateForColumnIndex(0), date);
  rows.value()->close();
  // February 2024 has 29 days. The text is refused rather than carried over into March.
  EXPECT_EQ(db_->dateFromString("2024-02-30T00:00:00.000 +0000"), std::nullopt);
  // The format ends in a zone and this text has none, so it does not match.
  EXPECT_EQ(db_->dateFromString("2024-03-05T07:08:09.250"), std::nullopt);
  // Day comes first, and the two-digit year 24 is read as 2024. Fields absent from the format
  // count as zero, which gives midnight: the date above less its time of day.
  EXPECT_EQ(OLRemoteConfigDateFormatter("dd/MM/yy").dateFromString("05/03/24"), date - 7h - 8min - 9s - 250ms);
  // Clearing the format removes the formatter, and stringFromDate then has nothing to format with.
  db_->setDateFormat(std::nullopt);
  EXPECT_EQ(db_->stringFromDate(date), std::nullopt);
}

TEST_F(OLRemoteConfigDatabaseFormsTest, SQLFunctionsReadArgumentsAndSetResultsThroughTheHelpers) {
  // One SQL function covers the helpers: its first argument names the helper to use and its second
  // is the value to work on. Each branch sets its result in the context; the returned expressions
  // are void.
  const auto function = [](sqlite3_context* context, int, sqlite3_value** values) {
    const std::optional<std::string> kind = OLRemoteConfigDatabase::valueString(values[0]);
    sqlite3_value* value = values[1];
    if (kind == "long") return OLRemoteConfigDatabase::resultLong(OLRemoteConfigDatabase::valueLong(value) * 2, context);
    if (kind == "int") return OLRemoteConfigDatabase::resultInt(OLRemoteConfigDatabase::valueInt(value) + 1, context);
    if (kind == "double") return OLRemoteConfigDatabase::resultDouble(OLRemoteConfigDatabase::valueDouble(value) / 2, context);
    if (kind == "data") {
      // valueData gives nullopt both for NULL and for a blob of no bytes, so both cases below
      // expect "-".
      return OLRemoteConfigDatabase::resultData(OLRemoteConfigDatabase::valueData(value).value_or(OLRemoteConfigDBData{'-'}), context);
    }
    if (kind == "type") return OLRemoteConfigDatabase::resultInt(OLRemoteConfigDatabase::valueType(value), context);
    if (kind == "text") {
      return OLRemoteConfigDatabase::resultString(OLRemoteConfigDatabase::valueString(value).value_or("(null)") + "!", context);
    }
    if (kind == "null") return OLRemoteConfigDatabase::resultNullInContext(context);
    if (kind == "code") return OLRemoteConfigDatabase::resultErrorCode(SQLITE_PERM, context);
    if (kind == "big") return OLRemoteConfigDatabase::resultErrorTooBigInContext(context);
    // Reached by a kind that no branch knows, such as 'what'. An error set by message carries the
    // code SQLITE_ERROR.
    OLRemoteConfigDatabase::resultError("no such kind", context);
  };
  // The plus sign turns the lambda into the plain function pointer that SQLite takes, which works
  // only because it captures nothing. The 2 fixes the number of arguments.
  ASSERT_EQ(sqlite3_create_function(db_->sqliteHandle(), "helper", 2, SQLITE_UTF8, nullptr, +function, nullptr, nullptr),
            SQLITE_OK);
  // The 5 expected for 'type' is SQLITE_NULL, and x'6869' holds the bytes of "hi".
  const std::map<std::string, std::string> cases = {
      {"helper('long', 21)", "42"},      {"helper('int', 1)", "2"},          {"helper('double', 3)", "1.5"},
      {"helper('data', x'6869')", "hi"}, {"helper('data', null)", "-"},      {"helper('data', x'')", "-"},
      {"helper('type', null)", "5"},
      {"helper('text', 'a''b')", "a'b!"}, {"helper('text', null)", "(null)!"}, {"helper('null', 1)", "NULL"},
  };
  for (const auto& [call, expected] : cases) {
    // The cast lets blobs and numbers be compared as text, and coalesce makes an SQL NULL visible
    // as a word.
    EXPECT_EQ(firstText(*db_, "select coalesce(cast(" + call + " as text), 'NULL')"), expected) << call;
  }
  for (const auto& [call, code] : std::map<std::string, int>{{"helper('code', 1)", SQLITE_PERM},
                                                                {"helper('big', 1)", SQLITE_TOOBIG},
                                                                {"helper('what', 1)", SQLITE_ERROR}}) {
    auto rows = db_->executeQuery("select " + call);
    // The query itself succeeds: the function first runs when the row is stepped, so its error
    // comes from nextWithError.
    ASSERT_TRUE(rows);
    auto step = rows.value()->nextWithError();
    ASSERT_FALSE(step) << call;
    EXPECT_EQ(step.error().code, code) << call;
  }
}

TEST_F(OLRemoteConfigDatabaseFormsTest, FileURLsNameTheDatabaseFile) {
  // The space and the percent sign both need encoding. A bare percent sign would be taken for the
  // start of an escape when the URL is read back.
  const std::string path = pathOf("with space%.db");
  std::unique_ptr<OLRemoteConfigDatabase> db = OLRemoteConfigDatabase::databaseWithPath(path);
  const std::optional<std::string> url = db->databaseURL();
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with("file:///"));
  EXPECT_NE(url->find("with%20space%25.db"), std::string::npos) << *url;
  std::unique_ptr<OLRemoteConfigDatabase> again = OLRemoteConfigDatabase::databaseWithURL(*url);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->databasePath(), path);
  ASSERT_TRUE(again->open());

  // In order: another scheme, a foreign host, no scheme, an escape that decodes to a null byte,
  // and an escape that lacks its second digit.
  for (const char* refused : {"http://host/x.db", "file://elsewhere/x.db", "x.db", "file:///a%00b", "file:///a%2"}) {
    EXPECT_EQ(OLRemoteConfigDatabase::databaseWithURL(refused), nullptr) << refused;
  }
  EXPECT_EQ(OLRemoteConfigDatabase().databaseURL(), std::nullopt) << "in memory";
  std::unique_ptr<OLRemoteConfigDatabaseQueue> queue = OLRemoteConfigDatabaseQueue::databaseQueueWithURL(*url);
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->path(), path);
  EXPECT_EQ(OLRemoteConfigDatabaseQueue::databaseQueueWithURL("ftp://x"), nullptr);
  EXPECT_EQ(OLRemoteConfigDatabaseQueue::databaseClass(), &OLRemoteConfigDatabase::databaseWithPath);
}

TEST_F(OLRemoteConfigDatabaseFormsTest, TheOlderBusySettingAndTheDebuggingSwitchesOnlyLog) {
  EXPECT_EQ(db_->busyRetryTimeout(), -1);
  db_->setBusyRetryTimeout(5);
  // The 5 passed above has no effect on the interval that is really used.
  EXPECT_EQ(db_->maxBusyRetryTimeInterval(), 2.0);
  EXPECT_EQ(linesContaining("busyRetryTimeout no longer works, please use maxBusyRetryTimeInterval"), 1u);
  EXPECT_EQ(linesContaining("setBusyRetryTimeout does nothing, please use setMaxBusyRetryTimeInterval:"), 1u);
  // Each obsolete call logs its place as function name and line number, and the googletest body
  // function is named TestBody, so two calls give two such lines.
  EXPECT_EQ(linesContaining("OLRemoteConfigDatabaseForms_test.cpp") + linesContaining("TestBody"), 2u)
      << "each preceded by the place that called it";

  EXPECT_FALSE(db_->checkedOut());
  db_->setCheckedOut(true);
  EXPECT_TRUE(db_->checkedOut());

  db_->setLogsErrors(false);
  EXPECT_FALSE(db_->executeUpdate("not sql"));
  EXPECT_EQ(linesContaining("DB Error"), 0u);
  // `logsErrors_` is still off, so the single "DB Error" line below shows that this switch turns
  // logging on by itself.
  db_->setCrashOnErrors(true);
  EXPECT_FALSE(db_->executeUpdate("not sql")) << "the call fails; the process goes on";
  EXPECT_EQ(linesContaining("DB Error"), 1u);
  EXPECT_EQ(linesContaining("crashOnErrors"), 1u);
  // The connection still works after the failed calls.
  run(*db_, "insert into t (a) values (1)");
}

TEST_F(OLRemoteConfigDatabaseFormsTest, KvcMagicSetsEachColumnsTextByItsNameSkippingNull) {
  // Shared with the registered method, which writes here each time kvcMagic sets a value.
  auto set = std::make_shared<std::map<std::string, std::string>>();
  objc::ClassRegistrar target{objc::Class("KVCTarget").instanceMethod(
      "setValue:forKey:", [set](objc::Object&, const objc::Arguments& a) -> objc::Value {
        (*set)[a.at(1).text().value_or("?")] = a.at(0).text().value_or("?");
        return {};
      })};
  run(*db_, "insert into t (a, b) values (12, null)");
  auto rows = db_->executeQuery("select a, b, 'x' as Named from t");
  ASSERT_TRUE(rows && rows.value()->next());
  rows.value()->kvcMagic(objc::lookUpClass("KVCTarget")->makeInstance());
  // A null target is accepted and adds nothing to the map.
  rows.value()->kvcMagic(nullptr);
  rows.value()->close();
  // `b` is absent because its value is NULL. The number 12 arrives as text, and the key "Named"
  // keeps the capital from the SQL.
  EXPECT_EQ(*set, (std::map<std::string, std::string>{{"a", "12"}, {"Named", "x"}}));
}

TEST_F(OLRemoteConfigDatabaseFormsTest, ADeferredTransactionOfTheQueueCommitsOrRollsBack) {
  std::unique_ptr<OLRemoteConfigDatabaseQueue> queue = OLRemoteConfigDatabaseQueue::databaseQueueWithPath(pathOf("q.db"));
  ASSERT_TRUE(queue);
  queue->inDatabase([](OLRemoteConfigDatabase* db) { run(*db, "create table q (x)"); });
  // The first pass rolls its row back and the second commits, so exactly one row is left for the
  // count below. beginTransaction returns true both times, since a requested rollback is no
  // failure.
  for (const bool rollBack : {true, false}) {
    EXPECT_TRUE(queue->beginTransaction(true, [&](OLRemoteConfigDatabase* db, bool& rollback) {
      EXPECT_TRUE(db->inTransaction());
      run(*db, "insert into q values (1)");
      rollback = rollBack;
    }));
  }
  queue->inDatabase([](OLRemoteConfigDatabase* db) {
    EXPECT_EQ(firstText(*db, "select count(*) from q"), "1");
    EXPECT_FALSE(db->inTransaction());
  });
  // A rollback must not be followed by a commit, which SQLite would refuse with this text.
  EXPECT_EQ(linesContaining("cannot commit"), 0u);
}

}  // namespace
}  // namespace olcommon
