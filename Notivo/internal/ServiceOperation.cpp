/*
 * Builds and posts the push service's requests under a per-operation rate limit. serviceBody makes
 * the body, postLimited asks the limit check before it posts, and storePostTime writes the two
 * settings that this check is given. postLimited stores neither of them, so the limit only moves
 * on when storePostTime is called.
 */
#include "Notivo/internal/ServiceOperation.h"

#include "Notivo/OLPInstallation.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/OLPTools.h"
#include "Notivo/OLPUtils.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"

namespace notivo::internal {

nlohmann::json serviceBody(const nlohmann::json& extra) {
  nlohmann::json body = {{"header", OLPInstallation::currentInstallation().headerDictionary()},
                         {"device_token", OLPInstallation::currentInstallation().deviceToken().value_or("")}};
  // Extra's entries go in last, so one named "header" or "device_token" replaces the standard
  // value.
  for (const auto& [key, value] : extra.items()) body[key] = value;
  return body;
}

std::optional<std::string> knownDeviceToken() {
  std::optional<std::string> token = OLPInstallation::currentInstallation().deviceToken();
  if (!token || !olcommon::OLUtils::notEmptyString(*token)) return std::nullopt;
  return token;
}

void postLimited(const ServiceOperation& operation, const std::string& logName, const nlohmann::json& body,
                 std::function<void(std::optional<nlohmann::json>, std::optional<foundation::Error>)> answered) {
  logPush(olcommon::kLogFlagDebug, "push_tagandalias_debug1", logName,
          body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!OLPTools::isReadyReportWithLastPostTimeKey(operation.lastPostTimeKey, operation.intervalKey,
                                                  operation.defaultInterval)) {
    logPush(olcommon::kLogFlagError, "push_tagandalias_error4", logName);
    return;
  }
  // Without a usable host there is no URL, and so no request.
  const std::string base = OLPNetworkLogic::baseAddress();
  OLPNetworkLogic::post(base.empty() ? base : base + operation.path, body, std::move(answered));
}

void storePostTime(const ServiceOperation& operation, const nlohmann::json& result) {
  // The time is stored whatever the result looks like; only the interval depends on its content.
  olcommon::OLConfigureCache::setObject(OLPTools::getTimeIntervalS(), operation.lastPostTimeKey);
  if (result.is_object()) {
    // A missing or null "interval" leaves the stored one as it was.
    if (auto interval = result.find("interval"); interval != result.end() && !interval->is_null()) {
      olcommon::OLConfigureCache::setObject(*interval, operation.intervalKey);
    }
  }
}

std::int64_t remainOf(const nlohmann::json& dictionary) {
  // A real 0 stays 0; only the no-integer marker becomes -1, so callers can tell "none left" from
  // "not told".
  const std::int64_t remain = OLPUtils::getIntergerFromDictionary(dictionary, "remain");
  return remain == kNoInteger ? -1 : remain;
}

}  // namespace notivo::internal
