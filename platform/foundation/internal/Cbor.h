#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSONSerialization.h"

namespace foundation::internal {

// Deeper items are refused: the CBOR reader recurses once per level. The limit leaves room for the
// deepest JSON the platform reads, kept a few levels down in a stored file.
inline constexpr size_t kMaxCborDepth = JSONSerialization::kMaxJSONDepth + 64;

// The one CBOR item that `bytes` hold. Damage is an error (kCocoaErrorDomain,
// kPropertyListReadCorruptError) whose description says what is wrong: bytes that are not exactly
// one well-formed item, nesting deeper than kMaxCborDepth, or a text or map key that is not valid
// UTF-8. Never throws.
Result<nlohmann::json> parseCbor(std::string_view bytes);

// A CBOR map read entry by entry: an entry whose key or value holds text that is not valid UTF-8
// is left out, and its key (made valid, for display) listed in `damagedKeys`. The entries of a
// value named in `collections` (an array or a map) are weighed one by one instead, and listed as
// "key[index]" or "key/inner key". Any other damage, or an item that is no map, is an error as above.
struct CborMap {
  nlohmann::json entries;
  std::vector<std::string> damagedKeys;
};
Result<CborMap> parseCborMapKeepingSoundEntries(std::string_view bytes,
                                                const std::vector<std::string>& collections = {});

}  // namespace foundation::internal
