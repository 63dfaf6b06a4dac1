/*
 * Finds the configured lookup service, builds the query for a list of store identifiers and picks
 * the entries out of the answer. Bad configuration and bad answers come back as an empty optional
 * rather than an exception, so a caller can simply stop.
 */
#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsLookup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "platform/Hollin/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URLText.h"

namespace brenvik::featured_apps {
namespace {

// Lower case, because storeRegion lowers the code before it searches here.
constexpr std::array<std::string_view, 35> kStoreRegions = {
    "us", "dk", "ru", "id", "tr", "gr", "de", "it", "no", "jp", "fr", "th", "se", "cn", "tw", "fi", "ca", "au",
    "gb", "nl", "br", "pt", "mx", "es", "vn", "kr", "my", "hr", "cz", "hu", "pl", "ro", "sk", "ua", "in"};

}  // namespace

std::optional<std::string> lookupService() {
  // Stays null when reading the bundle throws, which the log line below then reports as not
  // configured.
  nlohmann::json value;
  try {
    value = foundation::Bundle::main().objectForInfoDictionaryKey(kLookupServiceKey);
  } catch (const std::logic_error&) {
    // No main bundle: nothing is configured.
  }
  if (value.is_string() && foundation::isServiceAddress(value.get_ref<const std::string&>())) {
    return value.get<std::string>();
  }
  hollin::LLog(std::string(kLookupServiceKey) + (value.is_null() ? " is not configured" : " is not a service address") +
               "; the featured apps are not looked up");
  return std::nullopt;
}

// The comparison ignores case but the result keeps the caller's spelling: "DK" gives "DK", while
// "zz" gives "us".
std::string storeRegion(const std::string& countryCode) {
  std::string lower = countryCode;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool known = std::find(kStoreRegions.begin(), kStoreRegions.end(), lower) != kStoreRegions.end();
  return known ? countryCode : "us";
}

// Nothing is escaped here, so the parts must already be fit for a query. Region "dk" with
// identifiers "1" and "22" ends in "/lookup?country=dk&id=1,22".
std::string lookupAddress(const std::string& service, const std::string& region,
                          const std::vector<std::string>& identifiers) {
  std::string address = service + "/lookup?country=" + region + "&id=";
  for (size_t i = 0; i < identifiers.size(); ++i) {
    if (i > 0) address += ',';
    address += identifiers[i];
  }
  return address;
}

std::optional<std::vector<nlohmann::json>> lookupResults(std::string_view body) {
  // The last argument turns exceptions off; a malformed body gives a discarded value instead.
  nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  auto results = answer.find("results");
  if (results == answer.end() || !results->is_array() || results->empty()) return std::nullopt;
  return std::vector<nlohmann::json>(results->begin(), results->end());
}

}  // namespace brenvik::featured_apps
