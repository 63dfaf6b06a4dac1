#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The statements of "ua.db". Table and column names are fixed here; every value is a bound "?".
namespace olanalytics::internal {

inline constexpr const char* kWALStatement = "PRAGMA journal_mode=WAL; ";

// The tables in the order they are made.
struct TableDefinition {
  const char* name;
  const char* create;
};
inline constexpr std::array<TableDefinition, 4> kTables = {{
    {"__sd",
     "CREATE TABLE IF NOT EXISTS __sd (id INTEGER, __ii TEXT, __a TEXT, __b TEXT, __c TEXT, __d TEXT, __e TEXT, __f "
     "TEXT, __g TEXT, PRIMARY KEY (id))"},
    {"__et", "CREATE TABLE IF NOT EXISTS __et (id INTEGER, __i TEXT, __e TEXT, __s TEXT, __t TEXT, PRIMARY KEY (id))"},
    {"__er", "CREATE TABLE IF NOT EXISTS __er (id INTEGER, __i TEXT, __a TEXT, __t TEXT, PRIMARY KEY (id))"},
    {"__st",
     "CREATE TABLE IF NOT EXISTS __st (id INTEGER, __ii TEXT, __a TEXT, __b TEXT, __c TEXT, __d TEXT, __e TEXT, __f "
     "TEXT, __g TEXT, __ve TEXT,__sve TEXT,__h TEXT ,PRIMARY KEY (id))"},
}};

// Columns that older files lack, added in this order so that "SELECT *" positions hold: in "__sd"
// they are positions 9 to 14.
struct AddedColumn {
  const char* column;
  const char* table;
};
inline constexpr std::array<AddedColumn, 10> kAddedColumns = {{
    {"__ve", "__sd"},
    {"__ve", "__et"},
    {"__ve", "__er"},
    {"__sve", "__sd"},
    {"__sve", "__et"},
    {"__sve", "__er"},
    {"__h", "__sd"},
    {"__sp", "__sd"},
    {"__pp", "__sd"},
    {"__rt", "__sd"},
}};

inline std::string addColumnStatement(const AddedColumn& added) {
  return std::string("ALTER TABLE ") + added.table + " ADD " + added.column + " TEXT";
}

// What makes a new file's tables as they are in use: the shape a file must have.
inline const std::vector<std::string>& shapeStatements() {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> made;
    for (const TableDefinition& table : kTables) made.emplace_back(table.create);
    for (const AddedColumn& added : kAddedColumns) made.push_back(addColumnStatement(added));
    return made;
  }();
  return statements;
}

// Inserts and updates.
inline constexpr const char* kInsertError = "INSERT INTO __er (__i, __a, __t,__ve,__sve) VALUES (?, ?, '1',?,?)";
inline constexpr const char* kInsertEvent = "INSERT INTO __et (__i, __e, __s, __t,__ve,__sve) VALUES (?, ?, ?, ?,?,?)";
inline constexpr const char* kUpdateSessionStart = "UPDATE __sd SET __e=? WHERE __ii=?";
inline constexpr const char* kInsertSession = "INSERT INTO __sd (__ii, __e,__ve,__sve) VALUES (?, ?,?,?)";
inline constexpr const char* kUpdatePages = "UPDATE __sd SET __a=? WHERE __ii=?";
inline constexpr const char* kUpdateAutoPages = "UPDATE __sd SET __b=? WHERE __ii=?";
inline constexpr const char* kUpdateLocation = "UPDATE __sd SET __d=? WHERE __ii=?";
inline constexpr const char* kInsertSessionStart = "INSERT INTO __st (__ii, __e,__c,__ve,__sve) VALUES (?, ?,?,?,?)";
inline constexpr const char* kCountSession = "SELECT COUNT(*) FROM __sd WHERE __ii=? ";
inline constexpr const char* kCountClosedSessions = "SELECT COUNT(*) FROM __sd WHERE  __f IS NOT NULL AND __ve IS NOT NULL ";

// "UPDATE __sd SET __f=? ,__sp=? ,__pp=? ,__rt=? WHERE __ii=?", each of the three optional.
inline std::string sessionEndStatement(bool superProperties, bool preProperties, bool runTime) {
  std::string sql = "UPDATE __sd SET __f=? ";
  sql += superProperties ? ",__sp=?" : "";
  sql += " ";
  sql += preProperties ? ",__pp=?" : "";
  sql += " ";
  sql += runTime ? ",__rt=?" : "";
  return sql + " WHERE __ii=?";
}

// Transactions of several inserts.
inline constexpr const char* kBegin = "BEGIN IMMEDIATE";
inline constexpr const char* kCommit = "COMMIT";
inline constexpr const char* kRollback = "ROLLBACK";

}  // namespace olanalytics::internal
