/*
 * Builds the POST that asks the deep-link service about an install, turns the answer into an
 * InstallMatch or an error, and keeps a match in the settings cache. An answer passes three gates
 * in turn: the transport's error, the JSON reader's error and a code other than 200; a match is
 * made only past them. The functions share no state but the entry under kInstallCacheKey, which
 * cacheInstall writes and cachedInstall reads back.
 */
#include "OLAnalytics/internal/InstallMatch.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "OLAnalytics/internal/CoreSeams.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/HostName.h"
#include "OLCommon/network/internal/EnvelopePost.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/network/URLError.h"

namespace olanalytics::internal {
namespace {

constexpr std::int64_t kMatched = 200;

// As the platform reads a number from JSON: integers as they are, decimals cut, texts by their
// leading digits; anything else 0.
std::int64_t integerOf(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Infinities end here as 0 instead of saturating; NaN would slip through both comparisons
    // below and reach the cast.
    if (!std::isfinite(number)) return 0;
    // The largest int64 becomes 2^63 as a double, one more than fits, so >= also catches the value
    // whose cast would be undefined. 1e19 gives the limit, 200.9 is cut to 200.
    if (number >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
      return std::numeric_limits<std::int64_t>::max();
    }
    if (number <= static_cast<double>(std::numeric_limits<std::int64_t>::min())) {
      return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_string()) return integerValue(value.get<std::string>());
  return 0;
}

std::string textOf(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

foundation::Result<network::Request> matchRequest(const std::string& host, const nlohmann::json& param) {
  // The host is joined into the URL as plain text, so a slash or question mark in it would turn
  // kMatchPath into part of a query.
  if (!olcommon::internal::isPlainHostName(host)) {
    return network::urlError(network::kURLErrorBadURL, "the deep-link host is not a plain host name");
  }
  return network::Request{.url = "https://" + host + kMatchPath,
                          .method = network::Method::post,
                          .headers = {{"Content-Type", "application/json"}},
                          .body = olcommon::OLUtils::JSONFragment(param).value_or(""),
                          .timeout = olcommon::internal::uploadTimeout()};
}

foundation::Result<InstallMatch> readMatchAnswer(foundation::Result<network::Response> answer) {
  if (!answer) return std::move(answer).error();
  foundation::Result<nlohmann::json> parsed = foundation::JSONSerialization::JSONObjectWithData(answer.value().body);
  if (!parsed) return std::move(parsed).error();
  const nlohmann::json& body = parsed.value();
  // The const operator[] needs the key to exist, hence contains first. An array such as [200]
  // counts as code 0 and fails below.
  const std::int64_t code = body.is_object() && body.contains("code") ? integerOf(body["code"]) : 0;
  if (code != kMatched) {
    return foundation::Error{kLinkErrorDomain, static_cast<long>(code),
                             "the deep-link service answered code " + std::to_string(code)};
  }
  InstallMatch match;
  // Only an object gets past the code check, so body is one here. Success without data still gives
  // a match with empty parameters.
  auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return match;
  match.linkId = textOf(*data, "linkId");
  auto params = data->find("installParams");
  if (params != data->end() && params->is_object()) match.installParams = *params;
  const std::string wakeup = textOf(*data, "wakeupUrl");
  // An empty link leaves wakeupURL unset, and cacheInstall then writes no "url_string".
  if (!olcommon::OLUtils::isEmptyString(wakeup)) match.wakeupURL = wakeup + "&_scene_=install";
  return match;
}

std::optional<nlohmann::json> cachedInstall() {
  std::optional<nlohmann::json> cached = olcommon::OLConfigureCache::objectWithKey(kInstallCacheKey);
  if (!cached || !cached->is_object()) return std::nullopt;
  return cached;
}

void cacheInstall(const InstallMatch& match) {
  nlohmann::json cache = {{"install_params", match.installParams}};
  if (match.wakeupURL) cache["url_string"] = *match.wakeupURL;
  // The whole dictionary's text is measured, keys and braces included: 8192 bytes are kept, 8193
  // are not. Returning here leaves an earlier entry as it was.
  if (const std::size_t bytes = jsonText(cache).size(); bytes > kMostCachedInstallBytes) {
    olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagWarning,
                         "The install match is not cached: its %@ bytes pass the %@ allowed.", bytes,
                         kMostCachedInstallBytes);
    return;
  }
  olcommon::OLConfigureCache::setObject(cache, kInstallCacheKey);
}

}  // namespace olanalytics::internal
