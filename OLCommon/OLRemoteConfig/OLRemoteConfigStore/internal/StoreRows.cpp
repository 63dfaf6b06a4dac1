#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"

#include <type_traits>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigResultSet.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

namespace olcommon::internal {

nlohmann::json rowJSON(const OLRemoteConfigDBRow& row) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [column, value] : row) {
    object[column] = std::visit(
        [](const auto& held) -> nlohmann::json {
          using Held = std::decay_t<decltype(held)>;
          if constexpr (std::is_same_v<Held, std::int64_t> || std::is_same_v<Held, double> ||
                        std::is_same_v<Held, std::string>) {
            return held;
          } else {
            return nullptr;
          }
        },
        value);
  }
  return object;
}

std::optional<std::vector<nlohmann::json>> allRows(OLRemoteConfigDatabase& db, std::string_view sql,
                                                   const OLRemoteConfigDBArguments& arguments) {
  auto rows = db.executeQuery(sql, arguments);
  if (!rows) return std::nullopt;
  std::vector<nlohmann::json> objects;
  OLRemoteConfigResultSet& set = *rows.value();
  for (foundation::Result<bool> row = set.nextWithError(); row; row = set.nextWithError()) {
    if (!row.value()) return objects;
    if (std::optional<OLRemoteConfigDBRow> columns = set.resultDictionary()) objects.push_back(rowJSON(*columns));
  }
  return std::nullopt;
}

std::optional<nlohmann::json> firstRow(OLRemoteConfigDatabase& db, std::string_view sql,
                                       const OLRemoteConfigDBArguments& arguments) {
  auto rows = db.executeQuery(sql, arguments);
  if (!rows || !rows.value()->next()) return std::nullopt;
  std::optional<OLRemoteConfigDBRow> columns = rows.value()->resultDictionary();
  rows.value()->close();
  if (!columns) return std::nullopt;
  return rowJSON(*columns);
}

std::optional<std::int64_t> countOf(OLRemoteConfigDatabase& db, std::string_view sql,
                                    const OLRemoteConfigDBArguments& arguments) {
  auto rows = db.executeQuery(sql, arguments);
  if (!rows || !rows.value()->next()) return std::nullopt;
  const std::int64_t count = rows.value()->longForColumnIndex(0);
  rows.value()->close();
  return count;
}

bool updated(OLRemoteConfigDatabase& db, std::string_view sql, const OLRemoteConfigDBArguments& arguments) {
  return db.executeUpdate(sql, arguments).ok();
}

std::optional<std::string> textMember(const std::optional<nlohmann::json>& row, const char* name) {
  if (!row) return std::nullopt;
  auto found = row->find(name);
  if (found == row->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<nlohmann::json> storedObject(const std::optional<std::string>& text) {
  std::optional<nlohmann::json> value = text ? OLRemoteConfigUtility::JSONValue(*text) : std::nullopt;
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

}  // namespace olcommon::internal
