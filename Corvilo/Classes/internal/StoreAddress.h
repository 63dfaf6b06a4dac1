#pragma once

#include <optional>
#include <string>

namespace corvilo::internal {

// The store's lookup service is configuration: the main bundle's Info.json names it under this key
// as "scheme://host[:port]" (http or https, no path). Tests point it at a loopback server; without
// it there is no version check.
inline constexpr const char* kStoreLookupURLKey = "CorviloStoreLookupURL";
// Where the store shows a product's page.
inline constexpr const char* kStorePageURL = "https://apps.apple.com";

// The configured lookup service; absent when none is configured or the value is not such an
// address (with a log line).
std::optional<std::string> storeLookupURL();

}  // namespace corvilo::internal
