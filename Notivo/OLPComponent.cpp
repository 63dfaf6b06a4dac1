/*
 * Turns device tokens and clicks into push envelopes, keeping each fact in a cache until its
 * envelope is built. A fact travels either as a work event that comes back through workEvent, or,
 * in direct mode, as a block on the work queue. Both routes store first, build second and clear
 * the cache only on success, so a failed build leaves something to retry. The dispatcher can also
 * collect waiting facts through setupReportData and confirm them through removeCacheData. Outside
 * envelope mode these dispatcher calls go to the legacy functions.
 */
#include "Notivo/OLPComponent.h"

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/OLPUtils.h"
#include "Notivo/internal/LegacyPushReports.h"
#include "Notivo/internal/PushCaches.h"
#include "Notivo/internal/PushLayer.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "platform/dispatch/Queue.h"

namespace notivo {
namespace {

using internal::addClickRecord;
using internal::buildPushEnvelope;
using internal::cachedArray;
using internal::cachedDictionary;
using internal::extensionHeader;
using internal::forget;
using internal::failedAndKept;
using internal::isClickResult;
using internal::isTokenResult;
using internal::kClickCacheKey;
using internal::kClickTempCacheKey;
using internal::kDeviceTokenCacheKey;
using internal::kLogsPath;
using internal::kRegisterPath;
using internal::logPush;
using internal::logPushLine;
using internal::store;

std::string textOf(const nlohmann::json& fact, const char* key) { return OLPUtils::getStringFromDictionary(fact, key); }

// The device token is read when the record is made, and is an empty text if there is none yet.
nlohmann::json clickRecord(const nlohmann::json& msgId, const nlohmann::json& actionType, const nlohmann::json& ts) {
  return {{"msg_id", msgId},
          {"action_type", actionType},
          {"ts", ts},
          {"device_token", OLPInstallation::currentInstallation().deviceToken().value_or("")}};
}

}  // namespace

// The instance has to be owned by a shared_ptr: self() throws without such an owner, and
// weak_from_this() would give a pointer that never locks.
OLPComponent& OLPComponent::sharedInstance() {
  internal::PushLayer& layer = internal::pushLayer();
  return internal::madeOnce(layer.componentOnce, layer.component, [] { return std::make_shared<OLPComponent>(); });
}

void OLPComponent::setStateBuild(bool envelopeMode) { sharedInstance().envelopeMode_ = envelopeMode; }

void OLPComponent::setStateBuildDirect(bool direct) { sharedInstance().direct_ = direct; }

void OLPComponent::sendDeviceToken(const std::string& token, const std::string& url) {
  if (takesDeviceToken(url)) sendDeviceTokenForEnvelope(token, url);
}

void OLPComponent::sendDeviceToken(const std::string& token, const std::string& oldToken, const std::string& url) {
  if (takesDeviceToken(url)) sendDeviceTokenForEnvelope(token, oldToken, url);
}

bool OLPComponent::takesDeviceToken(const std::string& url) {
  // Asked before the network test, so the permission state is requested even when the token report
  // is dropped. The callback holds a weak reference and does nothing if the core data has gone by
  // then.
  OLPUtils::getNotificationState([coreData = OLPCoreData::shared()](const std::string& state) {
    if (std::shared_ptr<OLPCoreData> live = coreData.lock()) live->setNotificationstate(state);
  });
  if (olcommon::OLConfigureCache::sharedInstance().eNetStatus() == 0) {
    logPushLine(olcommon::kLogFlagWarning, "No network: the device-token report (%@) is dropped; the next launch decides again.",
                url);
    return false;
  }
  // In legacy mode the token goes no further from here. The ForEnvelope methods do not pass
  // through this test.
  return envelopeMode_;
}

void OLPComponent::sendDeviceTokenForEnvelope(const std::string& token, const std::string& url) {
  handInDeviceToken({{"devicetoken", token}, {"url", url}});
}

void OLPComponent::sendDeviceTokenForEnvelope(const std::string& token, const std::string& oldToken,
                                              const std::string& url) {
  handInDeviceToken({{"devicetoken", token}, {"old_device_token", oldToken}, {"url", url}});
}

void OLPComponent::handInDeviceToken(const nlohmann::json& fact) {
  // The mode is read on the caller's thread, so a later switch of direct_ does not reroute a fact
  // already handed in.
  if (!direct_) return olcommon::OLWorkDispatch::sendEvent(fact, kEventDeviceToken, self());
  olcommon::OLWorkDispatch::getWorkQueue()->async([weak = weak_from_this(), fact] {
    std::shared_ptr<OLPComponent> component = weak.lock();
    // The weak pointer lets a block that outlives the component end quietly. An empty token is
    // dropped before it can replace a waiting fact.
    if (!component || !olcommon::OLUtils::notEmptyString(fact["devicetoken"])) return;
    logPush(olcommon::kLogFlagDebug, "push_notivo_debug13", fact["devicetoken"].get<std::string>());
    logPush(olcommon::kLogFlagDebug, "push_notivo_debug14");
    store(fact, kDeviceTokenCacheKey);  // waits if the build fails
    nlohmann::json record = {{"device_token", fact["devicetoken"]}};
    // Copied only if the caller gave an old token, so the two-argument form yields a record with
    // device_token alone.
    if (fact.contains("old_device_token")) record["old_device_token"] = fact["old_device_token"];
    component->buildTokenEnvelope({{"push", nlohmann::json::array({record})}}, fact["url"].get<std::string>());
  });
}

void OLPComponent::sendClickMsgId(const std::optional<std::string>& msgId, std::int64_t actionType, std::uint64_t ts) {
  if (envelopeMode_) sendClickMsgIdForEnvelope(msgId, actionType, ts);
}

void OLPComponent::sendClickMsgIdForEnvelope(const std::optional<std::string>& msgId, std::int64_t actionType,
                                             std::uint64_t ts) {
  const nlohmann::json fact = {{"msg_id", msgId.value_or("")}, {"action_type", actionType}, {"ts", ts}};
  if (!direct_) {
    // The event route stops here without an id, whereas the direct route still queues its block to
    // send clicks that are already waiting.
    if (!msgId || msgId->empty()) return;
    olcommon::OLWorkDispatch::sendEvent(
        nlohmann::json{{"msg_id", *msgId}, {"action_type", actionType}, {"ts", ts},
                       {"device_token", OLPInstallation::currentInstallation().deviceToken().value_or("")}},
        kEventClickReport, self());
    return;
  }
  olcommon::OLWorkDispatch::getWorkQueue()->async([weak = weak_from_this(), fact] {
    std::shared_ptr<OLPComponent> component = weak.lock();
    if (!component) return;
    // Without a message id no record is added, but the block goes on with the clicks cached
    // earlier.
    if (olcommon::OLUtils::notEmptyString(fact["msg_id"])) addClickRecord(clickRecord(fact["msg_id"], fact["action_type"], fact["ts"]));
    const nlohmann::json taken = internal::readCachedData();
    if (taken.is_null()) return;
    const nlohmann::json result = buildPushEnvelope(extensionHeader(), taken["content"], kLogsPath);
    // The clicks were taken out for this build, so a failure has to go through the restore step
    // before leaving.
    if (failedAndKept(result, kLogsPath)) return internal::restoreTakenClicks();
    component->removeCacheData(result);
  });
}

void OLPComponent::workEvent(const olcommon::OLDispatchEvent& event) {
  const nlohmann::json* fact = std::any_cast<nlohmann::json>(&event.object);
  // The mode is tested when the event runs, not when it was sent, so a switch in between decides
  // how queued events are handled. A payload of another type reaches the legacy function as null.
  if (!envelopeMode_) return internal::legacyWorkEvent(event.eEventType, fact ? *fact : nlohmann::json(), *this);
  if (!fact || !fact->is_object()) return;
  if (event.eEventType == kEventClickReport) clickReport(*fact);
  if (event.eEventType == kEventDeviceToken) deviceTokenReport(*fact);
}

void OLPComponent::clickReport(const nlohmann::json& fact) {
  const std::string msgId = textOf(fact, "msg_id");
  if (msgId.empty()) return;
  // The record is made anew with the current device token; the one carried in the event is not
  // used here.
  addClickRecord(clickRecord(msgId, fact.value("action_type", nlohmann::json()), fact.value("ts", nlohmann::json())));
  // Reads back the whole click cache, so clicks left by earlier failed builds go out in the same
  // envelope as this one.
  const nlohmann::json data = doSetupReportDataForMsgID();
  if (!data.is_object() || !data.contains("content")) return;
  // A failed build keeps the clicks: they go out with the next click report.
  const nlohmann::json result = buildPushEnvelope(data["header"], data["content"], kLogsPath);
  if (!failedAndKept(result, kLogsPath)) doRemoveCacheDataForMsgID(result);
}

void OLPComponent::deviceTokenReport(const nlohmann::json& fact) {
  logPush(olcommon::kLogFlagDebug, "push_notivo_debug13", textOf(fact, "devicetoken"));
  if (!fact.contains("url") || !fact.contains("devicetoken")) return;
  store(fact, kDeviceTokenCacheKey);  // only the last token fact waits
  // The content comes from the cache, not from the argument, so the store above has to happen
  // first. An empty token or url gives an object without content, and nothing is built.
  const nlohmann::json data = doSetupReportDataForDevicetoken();
  if (data.contains("content")) buildTokenEnvelope(data["content"], textOf(fact, "url"));
}

void OLPComponent::buildTokenEnvelope(const nlohmann::json& content, const std::string& path) {
  const nlohmann::json result = buildPushEnvelope(extensionHeader(), content, path);
  // Leaving here keeps both the date and the waiting fact unchanged, so the report still counts as
  // unsent.
  if (failedAndKept(result, path)) return;
  // Any path other than the register path counts as a launch report.
  if (path == kRegisterPath) {
    OLPCoreData::sharedInstance().updateRegisterSendedDate();
  } else {
    OLPCoreData::sharedInstance().updateLaunchSendedDate();
  }
  doRemoveCacheDataForDevicetoken(result);
}

// Offers one kind of fact at a time: a waiting token goes first, and clicks follow only when there
// is none. Null means nothing waits. The budget matters only to the legacy mode.
nlohmann::json OLPComponent::setupReportData(std::int64_t budget) {
  if (!envelopeMode_) return internal::legacySetupReportData(budget, self());
  if (nlohmann::json token = doSetupReportDataForDevicetoken(); !token.empty()) return token;
  if (nlohmann::json clicks = doSetupReportDataForMsgID(); clicks.is_object() && !clicks.empty()) return clicks;
  return nullptr;
}

void OLPComponent::removeCacheData(const nlohmann::json& result) {
  if (!envelopeMode_) return internal::legacyRemoveCacheData();
  // Both are called for any result, and each checks the kind itself, so at a click result the
  // token fact stays in the cache.
  doRemoveCacheDataForDevicetoken(result);
  doRemoveCacheDataForMsgID(result);
}

// Null when no click waits, unlike the token counterpart, which returns an empty object; callers
// test for each form.
nlohmann::json OLPComponent::doSetupReportDataForMsgID() const {
  nlohmann::json clicks = cachedArray(kClickCacheKey);
  if (clicks.empty()) return nullptr;
  if (!clicks.front().is_object() || !clicks.front().contains("msg_id")) clicks = nlohmann::json::array();
  return {{"header", extensionHeader()}, {"content", {{"push", std::move(clicks)}}}};
}

nlohmann::json OLPComponent::doSetupReportDataForDevicetoken() const {
  const nlohmann::json fact = cachedDictionary(kDeviceTokenCacheKey);
  const std::string token = textOf(fact, "devicetoken");
  if (token.empty() || textOf(fact, "url").empty()) return nlohmann::json::object();
  // Here old_device_token is present even if the fact lacks it, unlike in the record built
  // directly.
  const nlohmann::json record = {{"device_token", token}, {"old_device_token", textOf(fact, "old_device_token")}};
  return {{"header", extensionHeader()}, {"content", {{"push", nlohmann::json::array({record})}}}};
}

// Only a token record takes the waiting token fact away; a click record carries a token too.
void OLPComponent::doRemoveCacheDataForDevicetoken(const nlohmann::json& result) {
  if (isTokenResult(result)) forget(kDeviceTokenCacheKey);
}

void OLPComponent::doRemoveCacheDataForMsgID(const nlohmann::json& result) {
  if (!isClickResult(result)) return;
  // Both click stores are cleared together, so that clicks already built into an envelope are not
  // left in either one.
  forget(kClickCacheKey);
  forget(kClickTempCacheKey);
}

}  // namespace notivo
