#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Whether `text` is "http://" or "https://" followed by a host name or IPv4 address and an
// optional port, and nothing else.
bool isServiceAddress(std::string_view text);

}  // namespace corvilo::internal
