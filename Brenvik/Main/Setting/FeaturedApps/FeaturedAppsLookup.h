#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The store's lookup service as the featured apps use it.
namespace brenvik::featured_apps {

// The service is configuration: the main bundle's Info.json names it under this key as
// "scheme://host[:port]" (http or https, no path).
inline constexpr const char* kLookupServiceKey = "FeaturedAppsLookupURL";

// The configured service; none, with a log line, when it is missing or not such an address.
std::optional<std::string> lookupService();

// The store region to look apps up in: `countryCode` as it is when its lower-case form is one of
// the store's regions, else "us".
std::string storeRegion(const std::string& countryCode);

// "<service>/lookup?country=<region>&id=<identifiers joined by ','>", for a region of storeRegion
// and identifiers of digits (appIdentifiers).
std::string lookupAddress(const std::string& service, const std::string& region,
                          const std::vector<std::string>& identifiers);

// The entries of the answer's "results" array; none when the body is not JSON or holds no
// non-empty "results" array.
std::optional<std::vector<nlohmann::json>> lookupResults(std::string_view body);

}  // namespace brenvik::featured_apps
