/*
 * Carries a fetched configuration from the network's answer to the store, the caller's handler and
 * the notices. Both public fetches go through runFetch and differ only in the status they pass:
 * ready stores the reply for a later activation, active also takes it into this object at once. A
 * usable reply is first announced as fetched and stored; then the handler runs, and only after it
 * comes the activated or ready notice. A ready reply becomes active through
 * activateWithCompletionHandler, which the activateAfterFetch setting can call by itself.
 */
#include <chrono>
#include <utility>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigReply.h"
#include "OLCommon/OLUtils.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {

void OLRemoteConfig::fetchWithCompletionHandler(FetchHandler handler) {
  runFetch(OLRemoteConfigStore::kActiveStatusReady, std::move(handler));
}

void OLRemoteConfig::fetchAndActivateWithCompletionHandler(FetchHandler handler) {
  runFetch(OLRemoteConfigStore::kActiveStatusActive, std::move(handler));
}

void OLRemoteConfig::runFetch(int activeStatus, FetchHandler handler, std::optional<std::string> identifier) {
  // The request holds only a weak reference, so a pending fetch does not keep this object alive.
  // If the object is gone when the answer comes, the handler still gets the outcome but nothing is
  // stored or announced.
  std::weak_ptr<OLRemoteConfig> weak = weak_from_this();
  OLRemoteConfigNetWork::fetchWithCompletionHandler(
      [weak, activeStatus, handler = std::move(handler), identifier = std::move(identifier)](
          OLRemoteConfigRequestStatus status, std::optional<nlohmann::json> result,
          std::optional<foundation::Error> error) {
        std::shared_ptr<OLRemoteConfig> self = weak.lock();
        const bool isReply = self && result && result->is_object();
        if (isReply) {
          self->notify(Notice::fetched, static_cast<long>(status), error, internal::trackIdOf(*result));
          const bool stored = self->processRemoteConfigData(*result, activeStatus);
          // Remembered only once the reply is stored, so a failed save does not mark this
          // identifier as done.
          if (stored && identifier) OLConfigureCache::setObject(*identifier, kIdentifierCacheKey);
        }
        if (self && identifier) {
          std::lock_guard lock(self->mutex_);
          // Clears the mark only if it is still this fetch's own; a fetch for another identifier
          // started meanwhile keeps its mark.
          if (self->fetchingIdentifier_ == identifier) self->fetchingIdentifier_.reset();
        }
        if (handler) handler(status, error);
        // isReply implies that self and result are both set, so the code below may use them
        // unchecked.
        if (!isReply) return;
        if (activeStatus == OLRemoteConfigStore::kActiveStatusActive) {
          self->notify(Notice::activated, activeStatus, std::nullopt, internal::anyTrackIdOf(*result));
        } else {
          self->notify(Notice::ready, activeStatus, std::nullopt, internal::anyTrackIdOf(*result));
          self->checkConfigSettingsAndActive();
        }
      });
}

bool OLRemoteConfig::processRemoteConfigData(const nlohmann::json& reply, int activeStatus) {
  if (!reply.is_object()) return false;
  // The entries in memory are replaced before the save, and stay replaced whatever
  // saveRemoteConfig returns.
  if (activeStatus == OLRemoteConfigStore::kActiveStatusActive) doProcessRemoteConfigData(reply);
  auto ts = reply.find("ts");
  // Without a numeric "ts" the present time in seconds identifies the reply: 1700000000500 ms
  // gives 1700000000.5.
  const double identifier = ts != reply.end() && ts->is_number()
                                ? ts->get<double>()
                                : static_cast<double>(OLUtils::UTCIntervalMS()) / 1000.0;
  return OLRemoteConfigStore::shareInstance().saveRemoteConfig(reply, identifier, activeStatus);
}

void OLRemoteConfig::doProcessRemoteConfigData(const nlohmann::json& reply) {
  if (!reply.is_object()) return;
  auto entries = reply.find("cc");
  auto ts = reply.find("ts");
  std::lock_guard lock(mutex_);
  if (entries != reply.end() && entries->is_array()) {
    std::vector<OLRemoteConfigModel> models;
    for (const nlohmann::json& entry : *entries) {
      OLRemoteConfigModel model = OLRemoteConfigModel::initWithDic(entry);
      if (model.isValid()) models.push_back(std::move(model));
    }
    // The list is replaced as a whole and only when "cc" is an array. An empty array, or one with
    // no valid entry, empties the list; a reply without "cc" leaves the old entries in place.
    remoteConfigArr_ = std::move(models);
  }
  if (ts != reply.end() && ts->is_number()) remoteConfigIdentifier_ = ts->get<double>();
}

void OLRemoteConfig::activateWithCompletionHandler(ActivateHandler handler) {
  // The store has to move the ready reply to active first, because the next line loads what is
  // active.
  OLRemoteConfigStore::shareInstance().updateRemoteConfigReadyToActiveWithIdentifier();
  loadActiveAndNotify();
  // The handler is queued on the main queue even when the caller is already there, so it does not
  // run inside this call.
  if (handler) dispatch::Queue::main()->async([handler = std::move(handler)] { handler(std::nullopt); });
}

void OLRemoteConfig::checkConfigSettingsAndActive() {
  if (configSettings().activateAfterFetch()) activateWithCompletionHandler(nullptr);
}

}  // namespace olcommon
