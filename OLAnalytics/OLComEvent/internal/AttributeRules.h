#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace olanalytics::internal {

// How event attributes are checked: the keys callers may not use ("_$!link" is reserved too
// unless the type is "deepLink"), and whether a value of an unsupported kind is only logged and
// kept instead of refusing the set.
struct AttributeRules {
  std::span<const std::string_view> reservedKeys;
  bool copyUnsupportedValues;
};

// The attributes as accepted (OLComCheckEvent.h says what passes); nothing for a set that fails,
// is not a dictionary or is empty. Each failure logs its keyed line.
std::optional<nlohmann::json> acceptedAttributes(const nlohmann::json& attributes, const std::string& type,
                                                 const AttributeRules& rules);

}  // namespace olanalytics::internal
