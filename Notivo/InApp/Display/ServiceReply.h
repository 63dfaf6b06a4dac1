#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Notivo/InApp/OLPBaseModel.h"

namespace notivo::internal {

// The text under a message service reply's key ("success", "error"); "" without a reply or text.
inline std::string replyText(const std::optional<nlohmann::json>& reply, const char* key) {
  if (!reply || !reply->is_object()) return "";
  return OLPBaseModel::stringValue(OLPBaseModel::entry(*reply, key));
}

}  // namespace notivo::internal
