/*
 * Moves raw bytes between the settings cache and the wire structs, and logs serialiser failures.
 * The templates in the header build on these functions: reading a struct goes through cachedData,
 * storing one through storeData, and both report errors with logWireException.
 */
#include "OLCommon/package/internal/CachedWire.h"

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/CacheKeys.h"

namespace olcommon::internal {

void logWireException(const foundation::Error& error) {
  logLiteral(kLogComponentCommon, kLogFlagError, "Exception occurred: %@, %@", error.domain + ": " + error.localizedDescription,
             error.cause);
}

std::optional<std::string> cachedData(const std::string& key) {
  std::optional<nlohmann::json> value = OLConfigureCache::objectWithKey(key);
  // A value of another JSON type, such as a string, counts as absent, because get_binary throws on
  // it.
  if (!value || !value->is_binary()) return std::nullopt;
  const nlohmann::json::binary_t& bytes = value->get_binary();
  return std::string(bytes.begin(), bytes.end());
}

void storeData(std::string_view bytes, const std::string& key) {
  OLConfigureCache::setObject(nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), key);
}

std::optional<std::string> storedSignature() {
  std::optional<std::string> signature = cachedData(kSignatureKey);
  // A signature of any other length is dropped here, so callers can rely on 32 bytes.
  if (!signature || signature->size() != kSignatureBytes) return std::nullopt;
  return signature;
}

}  // namespace olcommon::internal
