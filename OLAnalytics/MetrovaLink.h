#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace foundation {
struct UserActivity;
}

namespace olanalytics {

// Hears the links MetrovaLink recognises. Optional: the default does nothing.
class MetrovaLinkDelegate {
 public:
  virtual ~MetrovaLinkDelegate() = default;
  // The link's path and every item of its query, decoded (a later item of a name wins).
  virtual void getLinkPath(const std::string& path, const nlohmann::json& params) {}
};

// The install parameters (a dictionary), the link that led to the install, and the error of a
// match that failed. A failure has no parameters and no link.
using InstallParamsBlock = std::function<void(std::optional<nlohmann::json> installParams,
                                              std::optional<std::string> url, std::optional<foundation::Error> error)>;

// Deep links of the deep-link service: universal links and links of the app's own scheme. A link
// belongs to the service when its host contains the service's domain (Info.json,
// "OLDeepLinkDomain") or its item "_sdk_" is "ostrel". Each wake-up through such a link is
// recorded as the event "$$_ol_link"; the first successful install match of an installation
// ("https://HOST/deeplink/match", HOST under "OLDeepLinkMatchHost") is recorded the same way with
// the scene "install" and kept under "ollink_install_cache", so the service is asked again only
// until one succeeds.
//
//   bool handled = olanalytics::MetrovaLink::handleLinkURL(url, delegate);
class MetrovaLink {
 public:
  // The activity's web-page URL through handleLinkURL; false without one.
  static bool handleUniversalLink(const foundation::UserActivity& activity,
                                  const std::shared_ptr<MetrovaLinkDelegate>& delegate);
  // Whether the link belongs to the service. A link of the scene "wakeup" (the default) sends
  // the link event; every link of the service reaches the delegate. A text that is not a URL is
  // not the service's. The caller's thread.
  static bool handleLinkURL(const std::string& url, const std::shared_ptr<MetrovaLinkDelegate>& delegate);
  // Sends "$$_ol_link" when all three are non-empty, with the link's "ol_from_appkey" and
  // "_bizType_" ("" without them).
  static void onReceiveOLLinkID(const std::string& linkId, const std::string& url, const std::string& scene);
  // A cached match answers at once, on the caller's thread, without a request. Otherwise the match
  // is posted from the global queue and `block` is called exactly once, on the main queue, with
  // its outcome: a refused host (kURLErrorBadURL) or a failed request gives its error, an answer
  // that is not JSON the JSON reader's, an answer whose "code" is not 200 an error of
  // "MetrovaLinkErrorDomain" with that code; only a code of 200 is cached, and only when its JSON
  // text takes at most 8,192 bytes (a larger one is answered all the same, and asked for again).
  static void getInstallParams(InstallParamsBlock block);
};

}  // namespace olanalytics
