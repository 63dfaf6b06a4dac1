/*
 * Decides whether a store's file can still be used and clears away what cannot. checkStore looks
 * at the pages first and then compares the tables with those the store's own statements make in an
 * empty database. Findings carry their own error domain, which isDamagedDatabase recognises beside
 * SQLite's own damage codes, while other failures pass through unchanged. Smaller damage is
 * handled more narrowly: foreign triggers and views are dropped, and single rows are collected in
 * DamagedRows and deleted together.
 */
#include "OLCommon/internal/StoreDamage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "OLCommon/OLLogBridge.h"
#include "platform/foundation/Utf8.h"

namespace olcommon::internal {
namespace {

// The 1 ends the check at the first problem, which is enough to call the file damaged.
constexpr const char* kQuickCheck = "PRAGMA quick_check(1)";
constexpr const char* kTablesMade = "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name";
constexpr const char* kIsTable = "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = ?";
// Triggers first: dropping a view drops the triggers on it.
constexpr const char* kTriggersAndViews =
    "SELECT type, name FROM sqlite_schema WHERE type IN ('trigger', 'view') ORDER BY type = 'view', name";
constexpr const char* kColumns = "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)";

std::string storeName(const std::filesystem::path& file) { return file.filename().string(); }

// A name as an SQL identifier, whatever it holds.
std::string quotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  // A quote inside the name is doubled: a"b becomes "a""b".
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// One column of a table, as pragma table_info tells it.
struct Column {
  std::string name;
  // Name, declared type, NOT NULL, default and key, as one text to compare.
  std::string shape;
  // Whether an insert that does not name the column still works: it takes NULL or has a default,
  // and it is no part of the key.
  bool canBeLeftOut = false;
};

// A table that does not exist gives an empty list, not an error.
foundation::Result<std::vector<Column>> columnsOf(sqlite3* db, const std::string& table) {
  foundation::Result<SqliteStatement> columns = SqliteStatement::prepare(db, kColumns);
  if (!columns) return columns.error();
  SqliteStatement& info = columns.value();
  info.bind(1, table);
  std::vector<Column> found;
  for (;;) {
    foundation::Result<bool> row = info.step();
    if (!row) return row.error();
    if (!row.value()) return found;
    Column column{.name = info.textColumn(0)};
    // A missing default adds an empty text, so an INTEGER key named id gives "id INTEGER 0  1 ".
    // The comparison is exact: a type written in another case counts as a different column.
    for (int i = 0; i < info.columnCount(); ++i) column.shape += info.textColumn(i) + " ";
    const bool takesNull = info.integerColumn(2) == 0;
    // The default comes as its SQL text, so DEFAULT 0 is the text 0 and no default is NULL. A
    // column "n INTEGER NOT NULL" cannot be left out, but with DEFAULT 0 it can.
    const bool hasDefault = info.columnType(3) != SQLITE_NULL;
    column.canBeLeftOut = (takesNull || hasDefault) && info.integerColumn(4) == 0;
    found.push_back(std::move(column));
  }
}

// Why `found`, the columns of `table` in the file, are not the store's `own` followed by columns
// of a newer build that the store's inserts may leave out; nothing when they are.
std::optional<std::string> columnsDamage(const std::string& table, const std::vector<Column>& own,
                                         const std::vector<Column>& found) {
  // The size is compared first because std::equal would otherwise read past the end of a shorter
  // list. Order counts: with own columns a, b the file may have a, b, c but not a, c, b.
  const bool ownFirst = found.size() >= own.size() &&
                        std::equal(own.begin(), own.end(), found.begin(),
                                   [](const Column& a, const Column& b) { return a.shape == b.shape; });
  if (!ownFirst) return "its table " + table + " lacks the columns the store makes";
  for (std::size_t i = own.size(); i < found.size(); ++i) {
    if (!found[i].canBeLeftOut) return "its table " + table + " has a column " + found[i].name + " the store cannot fill";
  }
  return std::nullopt;
}

foundation::Result<void> quickCheck(sqlite3* db) {
  foundation::Result<SqliteStatement> check = SqliteStatement::prepare(db, kQuickCheck);
  if (!check) return check.error();
  foundation::Result<bool> row = check.value().step();
  if (!row) return row.error();
  // Bad pages can also make the step itself fail; that error is returned above with SQLite's own
  // code.
  std::string verdict = row.value() ? check.value().textColumn(0) : "ok";
  // Line breaks become spaces so that the finding fits into one log line.
  std::replace(verdict.begin(), verdict.end(), '\n', ' ');
  if (verdict != "ok") return foundDamage("the quick check finds: " + verdict);
  return {};
}

// The tables `makeTables` make, with their columns, in a database of their own.
foundation::Result<std::vector<std::pair<std::string, std::vector<Column>>>> referenceShape(
    std::span<const std::string> makeTables) {
  // This database lives in memory and goes when the function returns; the shape holds copies of
  // the texts. Running the store's own statements here saves keeping a second list of its columns.
  foundation::Result<SqliteConnection> memory = openDatabase(":memory:");
  if (!memory) return memory.error();
  sqlite3* reference = memory.value().get();
  for (const std::string& statement : makeTables) {
    // A failure here concerns the store's statements, not its file, and is returned as it is
    // rather than as damage.
    if (foundation::Result<void> made = execute(reference, statement); !made) return made.error();
  }
  foundation::Result<SqliteStatement> tables = SqliteStatement::prepare(reference, kTablesMade);
  if (!tables) return tables.error();
  std::vector<std::pair<std::string, std::vector<Column>>> shape;
  for (;;) {
    foundation::Result<bool> row = tables.value().step();
    if (!row) return row.error();
    if (!row.value()) return shape;
    const std::string table = tables.value().textColumn(0);
    foundation::Result<std::vector<Column>> columns = columnsOf(reference, table);
    if (!columns) return columns.error();
    shape.emplace_back(table, std::move(columns).value());
  }
}

}  // namespace

foundation::Error foundDamage(std::string why) {
  // The reason serves as both description and cause, and replaceDamagedStore logs the cause.
  return foundation::Error{kStoreDamageErrorDomain, SQLITE_CORRUPT, why, why};
}

foundation::Result<void> checkStore(sqlite3* db, std::span<const std::string> makeTables) {
  // The pages are checked before the schema is compared, so a broken file is reported as such and
  // not as a missing table.
  if (foundation::Result<void> pages = quickCheck(db); !pages) return pages;
  auto shape = referenceShape(makeTables);
  if (!shape) return shape.error();
  // The loop goes over the tables the store makes, so further tables in the file are not looked
  // at. Columns of a newer build pass when an insert can leave them out.
  for (const auto& [table, columns] : shape.value()) {
    foundation::Result<SqliteStatement> count = SqliteStatement::prepare(db, kIsTable);
    if (!count) return count.error();
    count.value().bind(1, table);
    foundation::Result<bool> row = count.value().step();
    if (!row) return row.error();
    if (!row.value() || count.value().integerColumn(0) == 0) return foundDamage("it has no table " + table);
    foundation::Result<std::vector<Column>> found = columnsOf(db, table);
    if (!found) return found.error();
    if (std::optional<std::string> damage = columnsDamage(table, columns, found.value())) return foundDamage(*damage);
  }
  return {};
}

foundation::Result<void> dropForeignTriggersAndViews(sqlite3* db, const std::filesystem::path& file) {
  foundation::Result<SqliteStatement> found = SqliteStatement::prepare(db, kTriggersAndViews);
  if (!found) return found.error();
  // All names are read before the first drop, so that no drop changes the schema under the query
  // that lists it. The order of the list matters as well: a trigger already gone with its view
  // would make its own DROP fail and pass for damage.
  std::vector<std::pair<std::string, std::string>> foreign;
  for (;;) {
    foundation::Result<bool> row = found.value().step();
    if (!row) return row.error();
    if (!row.value()) break;
    foreign.emplace_back(found.value().textColumn(0), found.value().textColumn(1));
  }
  if (foreign.empty()) return {};
  std::string dropped;
  for (const auto& [type, name] : foreign) {
    const std::string drop = (type == "view" ? "DROP VIEW " : "DROP TRIGGER ") + quotedIdentifier(name);
    foundation::Result<SqliteStatement> statement = SqliteStatement::prepareSingle(db, drop);
    foundation::Result<void> done = statement ? statement.value().run() : foundation::Result<void>(statement.error());
    // One that no statement can name stays in the way of every write.
    if (!done && mayBeShapeFailure(done.error())) return foundDamage("its " + type + " " + name + " cannot be dropped");
    // Other failures, such as a busy database, say nothing about the file and go back unchanged,
    // without the log line below.
    if (!done) return done;
    dropped += (dropped.empty() ? "" : ", ") + type + " " + name;
  }
  logLiteral(kLogComponentCommon, kLogFlagError, kForeignObjectsLine, storeName(file), dropped);
  return {};
}

bool mayBeShapeFailure(const foundation::Error& error) {
  // SQLITE_ERROR is SQLite's general code for SQL it cannot compile, such as a missing table or
  // column, but it has other causes too, so this is a possibility and no proof. Extended forms
  // count: 257 & 0xff is 1.
  return error.domain == kSQLiteErrorDomain && primaryCode(error) == SQLITE_ERROR;
}

// Gives the finding as an error and logs nothing, unlike hasForeignDatabaseFile, so the caller can
// return it.
std::optional<foundation::Error> foreignFileDamage(const std::filesystem::path& file) {
  const std::optional<std::filesystem::path> foreign = foreignDatabaseFile(file);
  if (!foreign) return std::nullopt;
  return foundDamage(storeName(*foreign) + " is not a regular file");
}

void replaceDamagedStore(const std::filesystem::path& file, const foundation::Error& why) {
  // Nothing is created here; the next openDatabase for writing makes an empty file. Connections to
  // the old file should be closed first, since they would go on using the removed one.
  removeDatabaseFiles(file);
  logLiteral(kLogComponentCommon, kLogFlagError, kDamagedStoreLine, storeName(file), why.cause.empty() ? why.localizedDescription : why.cause);
}

std::optional<std::string> textDamage(const SqliteStatement& row, int index) {
  // The type is asked before the text is read, because reading a number as text converts it. NULL
  // is no damage, while a stored 5 or a blob is.
  const int type = row.columnType(index);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_TEXT) return row.columnName(index) + " holds no text";
  if (!foundation::isValidUtf8(row.textColumn(index))) return row.columnName(index) + " is not UTF-8 text";
  return std::nullopt;
}

foundation::Result<std::string> openSealed(const OLStoreCipher& cipher, const std::string& stored,
                                           std::string_view column) {
  std::string text = cipher.decrypt(stored);
  // An empty answer counts as a failed decryption. Bytes that did come out must still be UTF-8
  // before they are handed on as text.
  if (text.empty()) return foundDamage(std::string(column) + " does not decrypt");
  if (!foundation::isValidUtf8(text)) return foundDamage(std::string(column) + " does not decrypt to UTF-8 text");
  return text;
}

std::optional<std::string> jsonDamage(std::string_view text, std::string_view column) {
  // An empty text passes as having no value. The parser's accept answers yes or no without
  // throwing, so "{" gives a reason and "5" does not.
  if (text.empty() || nlohmann::json::accept(text)) return std::nullopt;
  return std::string(column) + " is no JSON";
}

void DamagedRows::add(std::int64_t rowId, std::string reason) {
  // The test must come before the push: the first row's reason is kept to stand for all of them in
  // the log line.
  if (rowIds.empty()) why = std::move(reason);
  rowIds.push_back(rowId);
}

foundation::Result<void> removeDamagedRows(sqlite3* db, const std::filesystem::path& file, const DamagedRows& rows) {
  if (rows.rowIds.empty()) return {};
  foundation::Result<void> removed;
  // A table name cannot be bound, so it goes into the text unquoted and must be a plain
  // identifier.
  foundation::Result<SqliteStatement> remove = SqliteStatement::prepare(db, "DELETE FROM " + rows.table + " WHERE rowid = ?");
  if (!remove) removed = remove.error();
  // A failed prepare is already in removed, so the loop does not start and the statement that is
  // not there is not touched. A failed delete ends the loop, and the rows after it stay.
  for (std::size_t i = 0; removed && i < rows.rowIds.size(); ++i) {
    // SQLite refuses to bind to a statement that has run until it is reset. Before the first row
    // this changes nothing.
    remove.value().reset();
    remove.value().bind(1, rows.rowIds[i]);
    removed = remove.value().run();
  }
  if (!removed) {
    // The failure is logged and also returned, so the caller decides whether the store can go on
    // with these rows still in it.
    logLiteral(kLogComponentCommon, kLogFlagError, "Damaged rows of %@ in the store %@ are left out but stay (%@).",
               rows.table, storeName(file), removed.error().localizedDescription);
    return removed;
  }
  logLiteral(kLogComponentCommon, kLogFlagError, kDamagedRowsLine, rows.rowIds.size(), rows.table,
             storeName(file), rows.why);
  return {};
}

}  // namespace olcommon::internal
