/*
 * Brings a database file up to the current set of tables and columns. It asks the schema what
 * exists, creates missing tables first and then adds missing columns, noting each change as a line
 * of text. What is already there is skipped, so running it again on a complete file changes
 * nothing and answers an empty list.
 */
#include "OLAnalytics/Core/internal/UaDBTables.h"

#include <map>
#include <set>

#include "OLAnalytics/Core/internal/UaDBStatements.h"
#include "OLCommon/internal/SqliteStatement.h"

namespace olanalytics::internal {
namespace {

using olcommon::internal::SqliteStatement;

constexpr const char* kHasTable = "SELECT COUNT(*) FROM sqlite_schema WHERE name = ?";
constexpr const char* kHasColumn = "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?";

// Runs a COUNT query and tells whether it is above zero. The second value is bound only when
// given, as the table query has a single "?".
foundation::Result<bool> found(sqlite3* db, const char* sql, std::string_view first, std::string_view second = {}) {
  foundation::Result<SqliteStatement> count = SqliteStatement::prepare(db, sql);
  if (!count) return count.error();
  count.value().bind(1, first);
  if (!second.empty()) count.value().bind(2, second);
  foundation::Result<bool> row = count.value().step();
  if (!row) return row.error();
  return row.value() && count.value().integerColumn(0) > 0;
}

}  // namespace

foundation::Result<std::vector<std::string>> completeTables(
    sqlite3* db, const std::function<void(const char* table, const char* column, const foundation::Error&)>& failedAt) {
  auto failed = [&](const char* table, const char* column, foundation::Error error) {
    if (failedAt) failedAt(table, column, error);
    return error;
  };
  std::vector<std::string> mends;
  // Tables created in this call, remembered so that their added columns are not reported as
  // separate mends.
  std::set<std::string> made;
  for (const TableDefinition& table : kTables) {
    foundation::Result<bool> present = found(db, kHasTable, table.name);
    if (!present) return failed(table.name, nullptr, present.error());
    if (present.value()) continue;
    if (foundation::Result<void> created = olcommon::internal::execute(db, table.create); !created) {
      return failed(table.name, nullptr, created.error());
    }
    made.insert(table.name);
    mends.push_back(std::string("makes the table ") + table.name);
  }
  std::map<std::string, std::string> added;  // columns by table
  // Must follow the table loop, since ALTER TABLE needs the table to exist. The order of the list
  // also fixes the positions that rows are read by.
  for (const AddedColumn& column : kAddedColumns) {
    foundation::Result<bool> present = found(db, kHasColumn, column.table, column.column);
    if (!present) return failed(column.table, column.column, present.error());
    if (present.value()) continue;
    if (foundation::Result<void> altered = olcommon::internal::execute(db, addColumnStatement(column)); !altered) {
      return failed(column.table, column.column, altered.error());
    }
    // A new __sd starts with nine columns and still gets its six added ones here; only the line
    // about them is left out.
    if (made.contains(column.table)) continue;
    std::string& names = added[column.table];
    names += (names.empty() ? "" : ", ") + std::string(column.column);
  }
  // The map gives one line for each table, sorted by table name, while the columns keep the order
  // they were added in.
  for (const auto& [table, columns] : added) mends.push_back("adds the columns " + columns + " to " + table);
  return mends;
}

}  // namespace olanalytics::internal
