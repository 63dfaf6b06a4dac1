#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLCommon/OLStoreCipher.h"
#include "OLCommon/internal/SqliteStatement.h"

namespace olanalytics::internal {

struct UaDBConnections;

// What a row of a query becomes, by the positions of "SELECT *".
enum class RowKind {
  error,                  // {"sessionId" 1, "context" 2}
  event,                  // {"sessionId" 1, "context" 3, "type" 4}
  session,                // {"sessionId" 1, "page" 2, "autopage" 3, "location" 5, "start_time" 6, "end_time" 7}
  sessionWithProperties,  // the same with {"sp" 12, "pp" 13, "rt" 14}
  sessionStart,           // {"sessionId" 1, "property" 4, "start_time" 6}
  pages,                  // {"sessionId" 1, "page" 2, "autopage" 3}
};

// The row a statement of "SELECT *" stands on; encrypted columns decrypted with `cipher` (empty
// without one). A row that cannot go into a report is damage: a column that is no text or not
// UTF-8, an encrypted one that does not decrypt, a JSON one that does not parse. The error says
// which column and why.
foundation::Result<StoreRow> readRow(RowKind kind, const olcommon::internal::SqliteStatement& statement,
                                     const std::optional<olcommon::OLStoreCipher>& cipher);

// Runs the query with `values` bound in order and reads its rows; encrypted columns are decrypted
// with the current store key. Damaged rows are left out and removed, with a line naming their
// table. Requires the store's mutex.
foundation::Result<StoreRows> loadRows(UaDBConnections& connections, std::string_view sql,
                                       const std::vector<std::string>& values, RowKind kind);
// The first column of the first row; 0 when there is none.
foundation::Result<std::int64_t> countRows(UaDBConnections& connections, std::string_view sql,
                                           const std::vector<std::string>& values);

}  // namespace olanalytics::internal
