#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OLCommon/package/WireStruct.h"
#include "platform/foundation/Error.h"

// Wire structs kept in the settings cache as their binary encoding, and the envelope signature.
namespace olcommon::internal {

inline constexpr std::size_t kSignatureBytes = 32;

// Logs a failure of the serialiser: "Exception occurred: %@, %@".
void logWireException(const foundation::Error& error);

// The bytes stored under the key; nothing when it is absent or holds something else.
std::optional<std::string> cachedData(const std::string& key);
void storeData(std::string_view bytes, const std::string& key);

// The struct in `bytes`; a failure is logged and the fields read before it are kept.
template <IsWireStruct T>
T decodedWire(std::string_view bytes) {
  T value;
  if (foundation::Result<void> read = value.read(bytes); !read) logWireException(read.error());
  return value;
}

// The struct stored under the key; nothing when no bytes are stored there.
template <IsWireStruct T>
std::optional<T> cachedWire(const std::string& key) {
  std::optional<std::string> bytes = cachedData(key);
  if (!bytes) return std::nullopt;
  return decodedWire<T>(*bytes);
}

// Stores the encoding under the key; a failure is logged and nothing is stored.
template <IsWireStruct T>
void storeWire(const T& value, const std::string& key) {
  foundation::Result<std::string> bytes = value.write();
  if (!bytes) {
    logWireException(bytes.error());
    return;
  }
  storeData(bytes.value(), key);
}

// "olSignature" when it holds exactly 32 bytes; anything else counts as no signature.
std::optional<std::string> storedSignature();

}  // namespace olcommon::internal
