#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/network/Request.h"

// The deep-link service's install match: the request, what its answer gives, and the cache of a
// successful answer in the settings cache.
namespace olanalytics::internal {

inline constexpr const char* kInstallCacheKey = "ollink_install_cache";
// The most bytes of JSON text the cached match may take: the settings hold it, and each change of
// them rewrites their whole file.
inline constexpr std::size_t kMostCachedInstallBytes = 8192;
inline constexpr const char* kMatchPath = "/deeplink/match";
// An answer whose "code" is not 200; the error's code is the answer's (0 when it has none).
inline constexpr const char* kLinkErrorDomain = "MetrovaLinkErrorDomain";

// What a successful answer gives: the parameters of the link that led to the install (an empty
// dictionary without them), that link with "_scene_=install" appended, and its id.
struct InstallMatch {
  nlohmann::json installParams = nlohmann::json::object();
  std::optional<std::string> wakeupURL;
  std::string linkId;
};

// A JSON POST of the parameters to "https://HOST/deeplink/match" (without a body when they are
// not JSON); refused (kURLErrorBadURL) when the host is not a plain host name.
foundation::Result<network::Request> matchRequest(const std::string& host, const nlohmann::json& param);
// The answer's match, when it is a JSON object whose "code" reads as 200. Otherwise an error: the
// transport's, the JSON reader's for a body that is not UTF-8 JSON, or kLinkErrorDomain with the
// answer's code. A "data" or "installParams" that is not a dictionary counts as absent, a
// "linkId" or "wakeupUrl" that is not text as empty.
foundation::Result<InstallMatch> readMatchAnswer(foundation::Result<network::Response> answer);

// The cached match: "install_params" and "url_string", each only when present.
std::optional<nlohmann::json> cachedInstall();
// Caches the match; one whose JSON text is longer than kMostCachedInstallBytes is not, with a line.
void cacheInstall(const InstallMatch& match);

}  // namespace olanalytics::internal
