#pragma once

#include <string>
#include <string_view>

namespace corvilo::internal {

// The store's lookup service is configuration: the main bundle's Info.json may name it under
// this key as "scheme://host[:port]" (http or https, no path). Tests point it at a loopback server.
inline constexpr const char* kStoreLookupURLKey = "CorviloStoreLookupURL";
inline constexpr const char* kDefaultStoreLookupURL = "https://itunes.apple.com";
// Where the store shows a product's page.
inline constexpr const char* kStorePageURL = "https://apps.apple.com";

// The configured lookup service, or the default when none is configured or the value is not such
// an address (with a log line).
std::string storeLookupURL();

// Whether `text` is "http://" or "https://" followed by a host name or IPv4 address and an
// optional port, and nothing else.
bool isServiceAddress(std::string_view text);

}  // namespace corvilo::internal
