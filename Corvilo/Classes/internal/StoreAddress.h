#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvilo::internal {

// The store's lookup service is configuration: Corvilo's framework bundle names it in its
// Info.json under this key as "scheme://host[:port]" (http or https, no path). It ships with a host
// under "brenvik.test", which the device reaches only through a route; without the key there is
// no version check.
inline constexpr const char* kStoreLookupURLKey = "CorviloStoreLookupURL";
// Where the store shows a product's page.
inline constexpr const char* kStorePageURL = "https://apps.apple.com";

// The lookup service named by the framework bundle at `frameworkBundle`; absent when there is no
// such bundle, it names none or the value is not such an address (with a log line).
std::optional<std::string> storeLookupURL(const std::filesystem::path& frameworkBundle);

// Whether `text` is "http://" or "https://" followed by a host name or IPv4 address and an
// optional port, and nothing else.
bool isServiceAddress(std::string_view text);

}  // namespace corvilo::internal
