#include "OLAnalytics/Core/internal/UaDBRows.h"

#include "OLAnalytics/Core/internal/UaDBConnections.h"
#include "OLCommon/OLStoreCipher.h"

namespace olanalytics::internal {
namespace {

using olcommon::internal::SqliteStatement;

struct RowColumn {
  const char* key;
  int position;
  bool encrypted;
};

std::vector<RowColumn> columnsOf(RowKind kind) {
  switch (kind) {
    case RowKind::error:
      return {{"sessionId", 1, false}, {"context", 2, true}};
    case RowKind::event:
      return {{"sessionId", 1, false}, {"context", 3, true}, {"type", 4, true}};
    case RowKind::session:
    case RowKind::sessionWithProperties: {
      std::vector<RowColumn> columns = {{"sessionId", 1, false}, {"page", 2, true},        {"autopage", 3, true},
                                        {"location", 5, true},   {"start_time", 6, false}, {"end_time", 7, false}};
      if (kind == RowKind::sessionWithProperties) {
        columns.insert(columns.end(), {{"sp", 12, false}, {"pp", 13, false}, {"rt", 14, false}});
      }
      return columns;
    }
    case RowKind::sessionStart:
      return {{"sessionId", 1, false}, {"property", 4, false}, {"start_time", 6, false}};
    case RowKind::pages:
      return {{"sessionId", 1, false}, {"page", 2, true}, {"autopage", 3, true}};
  }
  return {};
}

void bindAll(SqliteStatement& statement, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i + 1), values[i]);
}

}  // namespace

StoreRow readRow(RowKind kind, const SqliteStatement& statement, const std::optional<olcommon::OLStoreCipher>& cipher) {
  StoreRow row = StoreRow::object();
  for (const RowColumn& column : columnsOf(kind)) {
    std::string text = statement.textColumn(column.position);
    if (column.encrypted) text = cipher ? cipher->decrypt(text) : std::string();
    row[column.key] = std::move(text);
  }
  return row;
}

foundation::Result<StoreRows> loadRows(UaDBConnections& connections, std::string_view sql,
                                       const std::vector<std::string>& values, RowKind kind) {
  const std::optional<olcommon::OLStoreCipher> cipher = olcommon::OLStoreCipher::current();
  StoreRows rows;
  foundation::Result<void> read = connections.query(
      sql, [&](SqliteStatement& s) { bindAll(s, values); },
      [&](const SqliteStatement& s) { rows.push_back(readRow(kind, s, cipher)); });
  if (!read) return read.error();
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
