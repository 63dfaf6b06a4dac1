#include "Notivo/InApp/MessageRowCheck.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "Notivo/InApp/MessageSizes.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPDBManager.h"
#include "OLCommon/internal/SqliteStatement.h"
#include "OLCommon/internal/StoreDamage.h"

namespace notivo::internal {
namespace {

using olcommon::internal::SqliteStatement;

bool declared(const SqliteStatement& row, int index, std::string_view type) {
  const std::string declaredType = row.columnDeclaredType(index);
  return std::equal(declaredType.begin(), declaredType.end(), type.begin(), type.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// What the displays and the counters need of the store's own columns beyond their declared type.
// Every other column (a picture's address, a card's label, one a newer build added) may be NULL.
enum class Need { value, date, state, message };
constexpr std::pair<std::string_view, Need> kColumnNeeds[] = {
    {"msg_id", Need::value},        {"createtime", Need::date},    {"expire_time", Need::value},
    {"displaytimes", Need::value},  {"displaytime", Need::date},   {"content", Need::message},
    {"state", Need::state},         {"msg_type", Need::value},     {"num_display", Need::value},
    {"num_open_full", Need::value}, {"num_open_top", Need::value}, {"num_open_bottom", Need::value},
    {"num_close", Need::value},     {"num_duration", Need::value}, {"num_custom", Need::value},
    {"flag", Need::value},
};

std::optional<Need> needOf(std::string_view column) {
  for (const auto& [name, need] : kColumnNeeds) {
    if (name == column) return need;
  }
  return std::nullopt;
}

// Why UTF-8 text in a column of that need cannot be used; nothing when it can.
std::optional<std::string> textNeedDamage(const std::string& column, Need need, const std::string& text) {
  switch (need) {
    case Need::date:
      if (!OLPADTool::dateFromString(text)) return column + " is no date";
      break;
    case Need::state:
      if (text != kOLPADMessageStateAvaliable && text != kOLPADMessageStateRevoke) return column + " is no state";
      break;
    case Need::message:
      if (text.empty()) return column + " is empty";
      return olcommon::internal::jsonDamage(text, column);
    case Need::value: break;
  }
  return std::nullopt;
}

std::optional<std::string> columnDamage(const SqliteStatement& row, int index) {
  const std::string column = row.columnName(index);
  const std::optional<Need> need = needOf(column);
  const int type = row.columnType(index);
  if (type == SQLITE_NULL) return need ? std::optional(column + " is NULL") : std::nullopt;
  if (declared(row, index, "integer")) {
    return type == SQLITE_INTEGER ? std::nullopt : std::optional(column + " holds no integer");
  }
  if (!declared(row, index, "text")) return std::nullopt;
  if (std::optional<std::string> damage = olcommon::internal::textDamage(row, index)) return damage;
  const std::string text = row.textColumn(index);
  // Before the JSON check, which would parse a content of megabytes whole.
  if (need == Need::message && text.size() > kLongestMessageContent) return column + " is longer than a message may be";
  return need ? textNeedDamage(column, *need, text) : std::nullopt;
}

}  // namespace

std::optional<std::string> rowDamage(const SqliteStatement& row, int first) {
  for (int i = first; i < row.columnCount(); ++i) {
    if (std::optional<std::string> damage = columnDamage(row, i)) return damage;
  }
  return std::nullopt;
}

}  // namespace notivo::internal
