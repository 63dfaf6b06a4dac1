#include "OLAnalytics/Core/internal/UaDBRows.h"

#include "OLAnalytics/Core/internal/UaDBConnections.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/internal/StoreDamage.h"

namespace olanalytics::internal {
namespace {

using olcommon::internal::SqliteStatement;

using olcommon::internal::foundDamage;

enum Stored { plain, encrypted };
enum Content { text, json };

struct RowColumn {
  const char* key;
  int position;
  Stored stored = plain;
  Content content = text;
};

std::vector<RowColumn> columnsOf(RowKind kind) {
  switch (kind) {
    case RowKind::error:
      return {{"sessionId", 1}, {"context", 2, encrypted, json}};
    case RowKind::event:
      return {{"sessionId", 1}, {"context", 3, encrypted, json}, {"type", 4, encrypted}};
    case RowKind::session:
    case RowKind::sessionWithProperties: {
      std::vector<RowColumn> columns = {{"sessionId", 1},  {"page", 2, encrypted, json}, {"autopage", 3, encrypted, json},
                                        {"location", 5, encrypted, json}, {"start_time", 6}, {"end_time", 7}};
      if (kind == RowKind::sessionWithProperties) {
        columns.insert(columns.end(), {{"sp", 12, plain, json}, {"pp", 13, plain, json}, {"rt", 14, plain, json}});
      }
      return columns;
    }
    case RowKind::sessionStart:
      return {{"sessionId", 1}, {"property", 4, plain, json}, {"start_time", 6}};
    case RowKind::pages:
      return {{"sessionId", 1}, {"page", 2, encrypted, json}, {"autopage", 3, encrypted, json}};
  }
  return {};
}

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

// The column's text, decrypted when it is stored so, or why it cannot be read. Without a cipher an
// encrypted column reads as empty: nothing tells then whether it would decrypt.
foundation::Result<std::string> columnText(const RowColumn& column, const SqliteStatement& statement,
                                           const std::optional<olcommon::OLStoreCipher>& cipher) {
  const std::string name = statement.columnName(column.position);
  if (std::optional<std::string> damage = olcommon::internal::textDamage(statement, column.position)) {
    return foundDamage(*damage);
  }
  std::string text = statement.textColumn(column.position);
  if (column.stored == encrypted && !text.empty()) {
    if (!cipher) return std::string();
    foundation::Result<std::string> opened = olcommon::internal::openSealed(*cipher, text, name);
    if (!opened) return opened.error();
    text = std::move(opened).value();
  }
  if (column.content == json) {
    if (std::optional<std::string> damage = olcommon::internal::jsonDamage(text, name)) return foundDamage(*damage);
  }
  return text;
}

void bindAll(SqliteStatement& statement, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i + 1), values[i]);
}

}  // namespace

foundation::Result<StoreRow> readRow(RowKind kind, const SqliteStatement& statement,
                                     const std::optional<olcommon::OLStoreCipher>& cipher) {
  StoreRow row = StoreRow::object();
  for (const RowColumn& column : columnsOf(kind)) {
    foundation::Result<std::string> text = columnText(column, statement, cipher);
    if (!text) return text.error();
    row[column.key] = std::move(text).value();
  }
  return row;
}

foundation::Result<StoreRows> loadRows(UaDBConnections& connections, std::string_view sql,
                                       const std::vector<std::string>& values, RowKind kind) {
  const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  StoreRows rows;
  olcommon::internal::DamagedRows damaged{tableOf(kind)};
  foundation::Result<void> read = connections.query(
      sql, [&](SqliteStatement& s) { bindAll(s, values); },
      [&](const SqliteStatement& s) {
        foundation::Result<StoreRow> row = readRow(kind, s, cipher);
        if (row) return rows.push_back(std::move(row).value());
        damaged.add(s.integerColumn(0), row.error().localizedDescription);
      });
  if (!read) return read.error();
  connections.removeDamagedRows(damaged);
  return rows;
}

foundation::Result<std::int64_t> countRows(UaDBConnections& connections, std::string_view sql,
                                           const std::vector<std::string>& values) {
  std::int64_t count = 0;
  foundation::Result<void> read = connections.query(
      sql, [&](SqliteStatement& s) { bindAll(s, values); },
      [&](const SqliteStatement& s) { count = s.integerColumn(0); });
  if (!read) return read.error();
  return count;
}

}  // namespace olanalytics::internal
