#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The last location fix as the settings cache keeps it under "amaploc": the plain dictionary
// {"lng", "lat", "ts"} in the in-memory layer, and {"data": cipher} in the persistent store, the
// cipher being AES-128 (OLUtils) of the dictionary's pretty-printed JSON.
namespace olcommon::internal {

// The cipher's 16 key bytes: "kedvorlix" followed by zero bytes.
std::string locationKeyBytes();

// {"data": cipher} of `fix`; nothing when it cannot be written.
std::optional<nlohmann::json> sealedLocation(const nlohmann::json& fix);

// The dictionary inside a stored {"data": cipher}; nothing when "data" is missing or not data,
// or does not decrypt to UTF-8 JSON of a dictionary.
std::optional<nlohmann::json> openedLocation(const nlohmann::json& stored);

}  // namespace olcommon::internal
