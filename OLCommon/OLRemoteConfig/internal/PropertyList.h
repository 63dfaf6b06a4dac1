#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace olcommon::internal {

// The property-list file at `path`, XML or binary, as JSON: dictionaries, arrays, texts, integers
// (from INT64_MIN to UINT64_MAX), reals and Booleans as themselves; data as Base64 text; dates as
// seconds since 1970. The file is read without following a link. An error for a missing or
// unreadable file, for one that holds no property list and for an XML integer beyond 64 bits.
foundation::Result<nlohmann::json> propertyListFile(const std::filesystem::path& path);

}  // namespace olcommon::internal
