/*
 * Turns rows of a query into JSON-like rows for reports, driven by a table of columns for each
 * kind of row. Each column is read as text, decrypted if it is stored encrypted and, when judging
 * is asked for, checked for content a report can use. Loading collects the good rows and notes the
 * damaged ones by id, which are removed once the query has ended. Since columns are found by
 * position, the SQL must select every column in table order.
 */
#include "OLAnalytics/Core/internal/UaDBRows.h"

#include "OLAnalytics/Core/internal/RowContent.h"
#include "OLAnalytics/Core/internal/UaDBConnections.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/internal/StoreDamage.h"

namespace olanalytics::internal {
namespace {

using olcommon::internal::SqliteStatement;

using olcommon::internal::foundDamage;

enum Stored { plain, encrypted };
enum Need { optional, needed };

// One key of the resulting row and how its column is read. The defaults fit a plain text column
// the row can do without, so {"sessionId", 1} needs no more than a key and a position.
struct RowColumn {
  const char* key;
  int position;
  Stored stored = plain;
  Content content = Content::text;
  // A needed column that reads as empty leaves nothing of the row to send.
  Need need = optional;
};

// Positions count from 0 with the id first, and must follow the order of the CREATE statements and
// then of the added columns. In __et that is id, __i, __e, __s, __t, so "context" at 3 reads __s
// and "type" at 4 reads __t.
std::vector<RowColumn> columnsOf(RowKind kind) {
  switch (kind) {
    case RowKind::error:
      return {{"sessionId", 1}, {"context", 2, encrypted, Content::error, needed}};
    case RowKind::event:
      return {{"sessionId", 1, plain, Content::text, needed},
              {"context", 3, encrypted, Content::event, needed},
              {"type", 4, encrypted, Content::eventKind, needed}};
    case RowKind::session:
    case RowKind::sessionWithProperties: {
      std::vector<RowColumn> columns = {{"sessionId", 1},
                                        {"page", 2, encrypted, Content::json},
                                        {"autopage", 3, encrypted, Content::json},
                                        {"location", 5, encrypted, Content::json},
                                        {"start_time", 6},
                                        {"end_time", 7}};
      if (kind == RowKind::sessionWithProperties) {
        // These three are columns added to __sd after its nine created ones: __ve, __sve and __h
        // take 9 to 11, which puts __sp, __pp and __rt at 12 to 14.
        columns.insert(columns.end(),
                       {{"sp", 12, plain, Content::json}, {"pp", 13, plain, Content::json}, {"rt", 14, plain, Content::json}});
      }
      return columns;
    }
    case RowKind::sessionStart:
      return {{"sessionId", 1}, {"property", 4, plain, Content::json}, {"start_time", 6}};
    case RowKind::pages:
      return {{"sessionId", 1}, {"page", 2, encrypted, Content::json}, {"autopage", 3, encrypted, Content::json}};
  }
  return {};
}

// Names the table that damaged rows of a kind are deleted from, so it must match the table the
// caller's SQL reads. Three kinds are different views of the session table.
const char* tableOf(RowKind kind) {
  switch (kind) {
    case RowKind::error: return OLUaDB::kErrorTable;
    case RowKind::event: return OLUaDB::kEventTable;
    case RowKind::sessionStart: return OLUaDB::kSessionStartTable;
    case RowKind::session:
    case RowKind::sessionWithProperties:
    case RowKind::pages: return OLUaDB::kSessionTable;
  }
  return OLUaDB::kSessionTable;
}

// A column's text as a report can use it, with why it reads as empty when it holds something a
// report cannot use; an error when it cannot be read at all.
struct ColumnRead {
  std::string text;
  std::string unusable;
};

enum class Judged { no, yes };

// Keeps two outcomes apart: text that cannot be read at all is an error, while text that fails to
// decrypt or is unusable comes back empty with a reason. The caller decides whether an empty
// column costs the row.
foundation::Result<ColumnRead> readColumn(const RowColumn& column, const SqliteStatement& statement,
                                          const std::optional<olcommon::OLStoreCipher>& cipher, Judged judged) {
  if (std::optional<std::string> damage = olcommon::internal::textDamage(statement, column.position)) {
    return foundDamage(*damage);
  }
  std::string text = statement.textColumn(column.position);
  // An empty column skips decryption, so it counts as holding nothing and not as failing to
  // decrypt. Without a cipher, text that is present ends up empty and gets the decrypt reason.
  if (column.stored == encrypted && !text.empty()) {
    text = cipher ? cipher->decrypt(text) : std::string();
    if (text.empty()) return ColumnRead{"", statement.columnName(column.position) + " does not decrypt"};
  }
  if (judged == Judged::yes && !text.empty()) {
    if (std::optional<std::string> why = unusableContent(column.content, text, statement.columnName(column.position))) {
      return ColumnRead{"", std::move(*why)};
    }
  }
  return ColumnRead{std::move(text), ""};
}

// Builds the row column by column and stops at the first error. Judging adds two demands: needed
// columns must have text, and the row must have a version.
foundation::Result<StoreRow> rowOf(RowKind kind, const SqliteStatement& statement,
                                   const std::optional<olcommon::OLStoreCipher>& cipher, Judged judged) {
  StoreRow row = StoreRow::object();
  for (const RowColumn& column : columnsOf(kind)) {
    foundation::Result<ColumnRead> read = readColumn(column, statement, cipher, judged);
    if (!read) return read.error();
    // An event whose "type" does not decrypt fails here with that reason; one whose "type" was
    // stored empty fails with "holds nothing". An error row with an empty sessionId passes, since
    // only its context is needed.
    if (judged == Judged::yes && column.need == needed && read.value().text.empty()) {
      const std::string& unusable = read.value().unusable;
      return foundDamage(unusable.empty() ? statement.columnName(column.position) + " holds nothing" : unusable);
    }
    row[column.key] = std::move(read.value().text);
  }
  if (judged == Judged::yes) {
    if (std::optional<std::string> damage = versionDamage(statement, versionPosition(kind))) return foundDamage(*damage);
  }
  return row;
}

void bindAll(SqliteStatement& statement, const std::vector<std::string>& values) {
  // SQLite numbers its parameters from 1, so values[0] goes to the first "?".
  for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i + 1), values[i]);
}

}  // namespace

foundation::Result<StoreRow> readRow(RowKind kind, const SqliteStatement& statement,
                                     const std::optional<olcommon::OLStoreCipher>& cipher) {
  return rowOf(kind, statement, cipher, Judged::yes);
}

foundation::Result<StoreRow> readColumns(RowKind kind, const SqliteStatement& statement,
                                         const std::optional<olcommon::OLStoreCipher>& cipher) {
  return rowOf(kind, statement, cipher, Judged::no);
}

// The version is an added column, so its position is the number of columns the table was created
// with: four in __er, five in __et, nine in __sd. __st has __ve in its CREATE statement, also
// after nine others.
int versionPosition(RowKind kind) {
  switch (kind) {
    case RowKind::error: return 4;
    case RowKind::event: return 5;
    case RowKind::session:
    case RowKind::sessionWithProperties:
    case RowKind::sessionStart:
    case RowKind::pages: return 9;
  }
  return 9;
}

std::optional<std::string> versionDamage(const SqliteStatement& statement, int position) {
  if (std::optional<std::string> damage = olcommon::internal::textDamage(statement, position)) return damage;
  if (statement.textColumn(position).empty()) return statement.columnName(position) + " holds no version";
  return std::nullopt;
}

// One bad row does not fail the load: it is left out of the result and the rest are still
// answered. Only a failing query is an error, and then no rows are returned or removed.
foundation::Result<StoreRows> loadRows(UaDBConnections& connections, std::string_view sql,
                                       const std::vector<std::string>& values, RowKind kind) {
  // Fetched once so that the whole query is read with the same key.
  const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  StoreRows rows;
  olcommon::internal::DamagedRows damaged{tableOf(kind)};
  foundation::Result<void> read = connections.query(
      sql, [&](SqliteStatement& s) { bindAll(s, values); },
      [&](const SqliteStatement& s) {
        foundation::Result<StoreRow> row = readRow(kind, s, cipher);
        if (row) return rows.push_back(std::move(row).value());
        // Column 0 is the row's id, which identifies it for the later delete.
        damaged.add(s.integerColumn(0), row.error().localizedDescription);
      });
  if (!read) return read.error();
  // Deleting waits until the query is done, so the table is not changed while its rows are still
  // being stepped through.
  connections.removeDamagedRows(damaged);
  return rows;
}

foundation::Result<std::int64_t> countRows(UaDBConnections& connections, std::string_view sql,
                                           const std::vector<std::string>& values) {
  std::int64_t count = 0;
  // Each row read overwrites the count, so this suits queries that yield a single row, such as
  // SELECT COUNT(*).
  foundation::Result<void> read = connections.query(
      sql, [&](SqliteStatement& s) { bindAll(s, values); },
      [&](const SqliteStatement& s) { count = s.integerColumn(0); });
  if (!read) return read.error();
  return count;
}

}  // namespace olanalytics::internal
