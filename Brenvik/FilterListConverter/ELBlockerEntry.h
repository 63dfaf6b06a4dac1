#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace brenvik {

// One Safari content-blocker rule as the converter builds it. Absent fields are left out of the
// rule's dictionary.
struct ELBlockerEntry {
  struct Action {
    std::optional<std::string> type;  // "Block" or "CssDisplayNone"; written as "block", ...
    std::optional<std::string> selector;

    nlohmann::json toDictionary() const;
  };

  struct Trigger {
    std::optional<std::string> urlFilter;
    std::optional<bool> urlFilterIsCaseSensitive;
    std::optional<std::vector<std::string>> resourceType;
    std::optional<std::vector<std::string>> loadType;
    std::optional<std::vector<std::string>> ifDomain;
    std::optional<std::vector<std::string>> unlessDomain;

    nlohmann::json toDictionary() const;
  };

  Action action;
  Trigger trigger;

  // {"action": ..., "trigger": ...} with Safari's key names.
  nlohmann::json toDictionary() const;

  // The rule as JSON text, compact or pretty-printed, by the platform's JSON writer.
  foundation::Result<std::string> toJSONString(bool pretty) const;
};

// The rules as one JSON array, in order.
foundation::Result<std::string> toJSONString(const std::vector<ELBlockerEntry>& entries, bool pretty);

}  // namespace brenvik
