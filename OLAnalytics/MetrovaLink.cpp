/*
 * Recognises links of the deep-link service, records them as events and fetches the install match.
 * An opened link goes from handleUniversalLink to handleLinkURL, which decides whether it belongs
 * to the service, sends the event through onReceiveOLLinkID and then tells the delegate. An
 * install match goes from getInstallParams to a request on the global queue and from there to the
 * main queue, passing through the same onReceiveOLLinkID on success. The cached match is the state
 * that links one getInstallParams call to the next.
 */
#include "OLAnalytics/MetrovaLink.h"

#include <utility>

#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/internal/InstallMatch.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWorkParam.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/network/ServiceHosts.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/UserActivity.h"
#include "platform/network/URLLoading.h"

namespace olanalytics {
namespace {

constexpr const char* kLinkEvent = "$$_ol_link";
// Compared exactly, case included, unlike the host.
constexpr const char* kSdkMark = "ostrel";
constexpr const char* kSceneWakeup = "wakeup";
constexpr const char* kSceneInstall = "install";

// Every query item, decoded; a later item of a name wins and an item without '=' is "".
nlohmann::json queryParameters(const foundation::URLComponents& components) {
  nlohmann::json params = nlohmann::json::object();
  for (const foundation::URLComponents::QueryItem& item : components.percentEncodedQueryItems) {
    // Names and values are decoded after the query has been split, so an escaped separator stays
    // inside its value: "a=1%262" gives "1&2" under "a". Values are stored as strings only, which
    // parameter() relies on.
    params[olcommon::OLUtils::urlDecode(item.name)] = olcommon::OLUtils::urlDecode(item.value.value_or(""));
  }
  return params;
}

std::optional<std::string> parameter(const nlohmann::json& params, const char* name) {
  auto found = params.find(name);
  if (found == params.end()) return std::nullopt;
  // Cannot throw for objects built by queryParameters, whose values are strings; do not pass JSON
  // from elsewhere.
  return found->get<std::string>();
}

// Changes ASCII letters only, so the bytes of a UTF-8 text stay intact and the result does not
// depend on the locale.
std::string lowerCased(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool isServiceHost(const std::string& host) {
  const std::string domain = lowerCased(olcommon::ServiceHosts::ofMainBundle().deepLinkDomain);
  // The empty test matters: find("") succeeds at position 0, so without a configured domain every
  // link would count as the service's.
  return !domain.empty() && lowerCased(host).find(domain) != std::string::npos;
}

bool isBlank(const std::string& text) { return olcommon::OLUtils::isEmptyString(text); }

void deliverOnMain(InstallParamsBlock block, std::optional<nlohmann::json> params, std::optional<std::string> url,
                   std::optional<foundation::Error> error) {
  // The lambda is mutable so that the captured values can be moved into the block; in a const
  // lambda these moves would silently become copies. An empty block is accepted and skipped.
  dispatch::Queue::main()->async(
      [block = std::move(block), params = std::move(params), url = std::move(url), error = std::move(error)]() mutable {
        if (block) block(std::move(params), std::move(url), std::move(error));
      });
}

// On the global queue: one request, its answer, and the block's one call.
void match(const network::Request& request, InstallParamsBlock block) {
  foundation::Result<internal::InstallMatch> answer = internal::readMatchAnswer(network::send(request));
  // A failure returns before anything is recorded or cached, so the next getInstallParams call
  // sends a new request.
  if (!answer) return deliverOnMain(std::move(block), std::nullopt, std::nullopt, std::move(answer).error());
  internal::InstallMatch found = std::move(answer).value();
  // Recording and caching come first because the delivery below moves the parameters and the URL
  // out of `found`. A match without a URL is still cached and delivered, but sends no event.
  if (found.wakeupURL) MetrovaLink::onReceiveOLLinkID(found.linkId, *found.wakeupURL, kSceneInstall);
  internal::cacheInstall(found);
  deliverOnMain(std::move(block), std::move(found.installParams), std::move(found.wakeupURL), std::nullopt);
}

}  // namespace

bool MetrovaLink::handleUniversalLink(const foundation::UserActivity& activity,
                                      const std::shared_ptr<MetrovaLinkDelegate>& delegate) {
  return activity.webpageURL && handleLinkURL(*activity.webpageURL, delegate);
}

bool MetrovaLink::handleLinkURL(const std::string& url, const std::shared_ptr<MetrovaLinkDelegate>& delegate) {
  if (url.empty()) return false;
  const std::optional<foundation::URLComponents> components = foundation::URLComponents::parse(url);
  if (!components) return false;
  const nlohmann::json params = queryParameters(*components);
  // A missing "_sdk_" is nullopt, which compares unequal to the mark, so a foreign host without
  // the item is refused just like one with another mark.
  if (!isServiceHost(components->host) && parameter(params, "_sdk_") != kSdkMark) return false;
  const std::string scene = parameter(params, "_scene_").value_or(kSceneWakeup);
  // A missing link id becomes "", which onReceiveOLLinkID drops, while the delegate below is still
  // called. An explicit empty "_scene_=" is not replaced by the default and so sends no event.
  if (scene == kSceneWakeup) onReceiveOLLinkID(parameter(params, "_linkid_").value_or(""), url, scene);
  if (delegate) delegate->getLinkPath(components->path, params);
  return true;
}

void MetrovaLink::onReceiveOLLinkID(const std::string& linkId, const std::string& url, const std::string& scene) {
  if (isBlank(linkId) || isBlank(url) || isBlank(scene)) return;
  const std::optional<foundation::URLComponents> components = foundation::URLComponents::parse(url);
  // The URL is parsed again because the install path arrives with the URL alone. One that does not
  // parse is still recorded, with no parameters to read.
  const nlohmann::json params = components ? queryParameters(*components) : nlohmann::json::object();
  // Missing items are sent as "" rather than null, since a null attribute makes the event checks
  // refuse the whole event.
  Metrova::event(kLinkEvent, nlohmann::json{{"_$!link_id", linkId},
                                            {"_$!url", url},
                                            {"_$!scene", scene},
                                            {"_$!appkey", parameter(params, "ol_from_appkey").value_or("")},
                                            {"_$!bizType", parameter(params, "_bizType_").value_or("")}});
}

void MetrovaLink::getInstallParams(InstallParamsBlock block) {
  if (const std::optional<nlohmann::json> cached = internal::cachedInstall()) {
    std::optional<nlohmann::json> params;
    std::optional<std::string> url;
    // Either entry may be absent from the cache, and the block then gets nullopt for it.
    if (auto found = cached->find("install_params"); found != cached->end()) params = *found;
    if (auto found = cached->find("url_string"); found != cached->end() && found->is_string()) {
      url = found->get<std::string>();
    }
    if (block) block(std::move(params), std::move(url), std::nullopt);
    return;
  }
  // The request is built on the caller's thread; only sending it and reading the answer move to
  // the global queue. A request that cannot be built is still reported later on the main queue,
  // not from inside this call.
  foundation::Result<network::Request> request =
      internal::matchRequest(olcommon::ServiceHosts::ofMainBundle().deepLinkMatch,
                             olcommon::OLRemoteConfigNetWorkParam::shareInstance().param());
  if (!request) return deliverOnMain(std::move(block), std::nullopt, std::nullopt, std::move(request).error());
  dispatch::Queue::global()->async(
      [request = std::move(request).value(), block = std::move(block)]() mutable { match(request, std::move(block)); });
}

}  // namespace olanalytics
