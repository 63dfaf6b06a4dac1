#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace olcommon::internal {

// {"trackId": ts} of a reply whose "ts" is a number; nothing otherwise.
inline std::optional<nlohmann::json> trackIdOf(const nlohmann::json& reply) {
  auto ts = reply.find("ts");
  if (ts == reply.end() || !ts->is_number()) return std::nullopt;
  return nlohmann::json{{"trackId", *ts}};
}

// {"trackId": ts} of a reply with a "ts" of any kind; nothing without one.
inline std::optional<nlohmann::json> anyTrackIdOf(const nlohmann::json& reply) {
  auto ts = reply.find("ts");
  if (ts == reply.end()) return std::nullopt;
  return nlohmann::json{{"trackId", *ts}};
}

}  // namespace olcommon::internal
