#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"

namespace olcommon {
class OLRemoteConfigDatabase;
}

// Reading and writing rows of the remote configuration's store through its database wrapper.
namespace olcommon::internal {

// One row as a JSON object: integers, doubles and texts as they are, NULL (and blobs) as null.
nlohmann::json rowJSON(const OLRemoteConfigDBRow& row);
// The first row of a query; nothing without one or on a failure.
std::optional<nlohmann::json> firstRow(OLRemoteConfigDatabase& db, std::string_view sql,
                                       const OLRemoteConfigDBArguments& arguments = {});
// Every row; nothing on a failure.
std::optional<std::vector<nlohmann::json>> allRows(OLRemoteConfigDatabase& db, std::string_view sql,
                                                   const OLRemoteConfigDBArguments& arguments = {});
// The first column of the first row as an integer; nothing on a failure.
std::optional<std::int64_t> countOf(OLRemoteConfigDatabase& db, std::string_view sql,
                                    const OLRemoteConfigDBArguments& arguments);
bool updated(OLRemoteConfigDatabase& db, std::string_view sql, const OLRemoteConfigDBArguments& arguments = {});
// The member's text when it is a string.
std::optional<std::string> textMember(const std::optional<nlohmann::json>& row, const char* name);
// The JSON object a stored text holds; nothing for anything else.
std::optional<nlohmann::json> storedObject(const std::optional<std::string>& text);

}  // namespace olcommon::internal
