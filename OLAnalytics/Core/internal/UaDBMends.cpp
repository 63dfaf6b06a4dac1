#include "OLAnalytics/Core/internal/UaDBMends.h"

#include <map>
#include <set>

#include "OLAnalytics/Core/internal/UaDBStatements.h"
#include "OLCommon/internal/StoreDamage.h"

namespace olanalytics::internal {
namespace {

using olcommon::internal::SqliteStatement;

constexpr const char* kHasTable = "SELECT COUNT(*) FROM sqlite_schema WHERE name = ?";
constexpr const char* kHasColumn = "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?";

foundation::Result<bool> found(sqlite3* db, const char* sql, std::string_view first, std::string_view second = {}) {
  foundation::Result<SqliteStatement> count = SqliteStatement::prepare(db, sql);
  if (!count) return count.error();
  count.value().bind(1, first);
  if (!second.empty()) count.value().bind(2, second);
  foundation::Result<bool> row = count.value().step();
  if (!row) return row.error();
  return row.value() && count.value().integerColumn(0) > 0;
}

// Makes the tables and adds the columns the file lacks, as the app's open does; what it did, with
// the columns of a table it made counted in the making.
foundation::Result<std::vector<std::string>> completeTables(sqlite3* db) {
  std::vector<std::string> mends;
  std::set<std::string> made;
  for (const TableDefinition& table : kTables) {
    foundation::Result<bool> present = found(db, kHasTable, table.name);
    if (!present) return present.error();
    if (present.value()) continue;
    if (foundation::Result<void> created = olcommon::internal::execute(db, table.create); !created) {
      return created.error();
    }
    made.insert(table.name);
    mends.push_back(std::string("makes the table ") + table.name);
  }
  std::map<std::string, std::string> added;  // columns by table
  for (const AddedColumn& column : kAddedColumns) {
    foundation::Result<bool> present = found(db, kHasColumn, column.table, column.column);
    if (!present) return present.error();
    if (present.value()) continue;
    if (foundation::Result<void> altered = olcommon::internal::execute(db, addColumnStatement(column)); !altered) {
      return altered.error();
    }
    if (made.contains(column.table)) continue;
    std::string& names = added[column.table];
    names += (names.empty() ? "" : ", ") + std::string(column.column);
  }
  for (const auto& [table, columns] : added) mends.push_back("adds the columns " + columns + " to " + table);
  return mends;
}

std::vector<std::string> journalMends(const olcommon::internal::StoreCopy& copy, const std::filesystem::path& file) {
  const std::string journal = file.filename().string() + "-journal";
  switch (copy.journal()) {
    case olcommon::internal::StoreCopy::Journal::rolledBack:
      return {"rolls back the unfinished write left in " + journal};
    case olcommon::internal::StoreCopy::Journal::discarded:
      return {"removes " + journal + ", which holds no write to roll back"};
    case olcommon::internal::StoreCopy::Journal::none:
      break;
  }
  return {};
}

}  // namespace

foundation::Result<MendedUaDB> mendedCopy(const std::filesystem::path& file) {
  foundation::Result<olcommon::internal::StoreCopy> copy = olcommon::internal::StoreCopy::of(file);
  if (!copy) return copy.error();
  sqlite3* db = copy.value().db();
  foundation::Result<std::vector<std::string>> made = completeTables(db);
  // A file of another shape fails to be completed with a plain statement error; the check says so.
  if (!made && !olcommon::internal::mayBeShapeFailure(made.error())) return made.error();
  if (foundation::Result<void> checked = olcommon::internal::checkStore(db, shapeStatements()); !checked) {
    return checked.error();
  }
  if (!made) return made.error();
  std::vector<std::string> mends = journalMends(copy.value(), file);
  mends.insert(mends.end(), made.value().begin(), made.value().end());
  return MendedUaDB{std::move(copy).value(), std::move(mends)};
}

}  // namespace olanalytics::internal
