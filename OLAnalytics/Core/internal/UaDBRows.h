#pragma once

#include <cstdint>
#include <optional>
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

// The row a statement of "SELECT *" stands on, as a report uses it: encrypted columns decrypted
// with `cipher`. A column that is no text or not UTF-8 cannot be read. An encrypted column that
// does not decrypt (or without a cipher), and one whose content a report cannot use, reads as
// empty; when the row cannot be sent without it (an event's session, content or kind, an error's
// content), or the row has no version, the row is damage. The error says which column and why.
foundation::Result<StoreRow> readRow(RowKind kind, const olcommon::internal::SqliteStatement& statement,
                                     const std::optional<olcommon::OLStoreCipher>& cipher);
// The same row without judging it: encrypted columns read as empty without a cipher, and only a
// column that cannot be read at all is an error.
foundation::Result<StoreRow> readColumns(RowKind kind, const olcommon::internal::SqliteStatement& statement,
                                         const std::optional<olcommon::OLStoreCipher>& cipher);
// The position of the version ("__ve") in a row of that kind.
int versionPosition(RowKind kind);
// Why the version at `position` of the row a statement stands on cannot head a report: it is
// NULL, empty, no text or not UTF-8. Nothing when it can.
std::optional<std::string> versionDamage(const olcommon::internal::SqliteStatement& statement, int position);

// Runs the query with `values` bound in order and reads its rows; encrypted columns are decrypted
// with the current store key. Damaged rows are left out and removed, with a line naming their
// table. Requires the store's mutex.
foundation::Result<StoreRows> loadRows(UaDBConnections& connections, std::string_view sql,
                                       const std::vector<std::string>& values, RowKind kind);
// The first column of the first row; 0 when there is none.
foundation::Result<std::int64_t> countRows(UaDBConnections& connections, std::string_view sql,
                                           const std::vector<std::string>& values);

}  // namespace olanalytics::internal
