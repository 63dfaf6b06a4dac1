#pragma once

#include <optional>
#include <string>

namespace olcommon::internal {
class SqliteStatement;
}

namespace notivo::internal {

// Why the row a statement of the message store stands on cannot be read or used, from column
// `first` on; nothing when it can. Every column must hold the type its table declares (or NULL);
// the store's own columns must also hold what the displays and the counters decide by: no NULL
// in a key, count, counter, time or state; a date text in a time the store writes itself
// (createtime, displaytime); one of the two states; content that is a message, JSON no longer
// than kLongestMessageContent. Columns a newer build added are checked by their type alone.
std::optional<std::string> rowDamage(const olcommon::internal::SqliteStatement& row, int first);

}  // namespace notivo::internal
