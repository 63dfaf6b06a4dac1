#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace foundation::internal {

// Deeper items are refused: the CBOR reader recurses once per level.
inline constexpr size_t kMaxCborDepth = 512;

// The one CBOR item that `bytes` hold, or nothing when they are not exactly one well-formed item
// or nest deeper than kMaxCborDepth. Never throws.
std::optional<nlohmann::json> parseCbor(std::string_view bytes);

}  // namespace foundation::internal
