/*
 * Keeps the push library's state by reading and writing entries of the settings cache. Tokens, the
 * notification state and the report days go straight to that cache on each call, while the two
 * policies and the message cache are loaded once by the constructor and then served from memory
 * under a mutex. The report days work as once-a-day marks: an update stores today's date, and a
 * later check compares it with the current one.
 */
#include "Notivo/OLPCoreData.h"

#include <cstdlib>

#include "Notivo/internal/PushLayer.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "platform/dispatch/Queue.h"

namespace notivo {
namespace {

using olcommon::OLConfigureCache;

// A value that is not binary counts as none, so a token stored as text is not read. An empty
// binary value still gives an empty string, which is different from nothing.
std::optional<std::string> rawData(const std::string& key) {
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey(key);
  if (!stored || !stored->is_binary()) return std::nullopt;
  return std::string(stored->get_binary().begin(), stored->get_binary().end());
}

// Stored as binary rather than text because token bytes need not be valid UTF-8, and because
// rawData accepts no other kind.
void setRawData(const std::string& raw, const std::string& key) {
  OLConfigureCache::setObject(nlohmann::json::binary({raw.begin(), raw.end()}), key);
}

// A missing entry or one without leading digits gives 0, the same as a policy of 0; "12" gives 12.
std::int64_t storedPolicy(const std::string& key) {
  std::optional<std::string> text = OLConfigureCache::textWithKey(key);
  return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

// The mark expires by itself: once the date text changes, yesterday's entry no longer matches and
// needs no clearing.
bool sentToday(const std::string& key) {
  std::optional<std::string> day = OLConfigureCache::textWithKey(key);
  return day && *day == olcommon::OLUtils::dateString();
}

// The entry's value under `key`, or under its "olmsg_" form.
nlohmann::json entryValue(const nlohmann::json& entry, const std::string& key) {
  // The plain key wins whenever it is present, even with a null value; the prefixed one is tried
  // only when it is absent.
  if (auto found = entry.find(key); found != entry.end()) return *found;
  if (auto found = entry.find("olmsg_" + key); found != entry.end()) return *found;
  return nullptr;
}

}  // namespace

// An absent archive leaves the message cache empty.
OLPCoreData::OLPCoreData() : msgCacheQueue_(dispatch::Queue::serial("com.ostrel.message.cache.msg.queue")) {
  reportPolicy_ = storedPolicy(kReportPolicyKey);
  tagPolicy_ = storedPolicy(kTagPolicyKey);
  if (std::optional<std::string> archive = rawData(kMessagesKey)) msgCache_ = OLHashArray::unarchived(*archive);
}

OLPCoreData& OLPCoreData::sharedInstance() {
  internal::PushLayer& layer = internal::pushLayer();
  // The instance belongs to the push layer, which also holds the once flag, so its lifetime
  // follows that layer.
  return internal::madeOnce(layer.coreDataOnce, layer.coreData, [] { return std::make_shared<OLPCoreData>(); });
}

std::weak_ptr<OLPCoreData> OLPCoreData::shared() {
  // Called for its effect: without it the layer's pointer could still be empty and the weak
  // pointer would be expired from the start.
  sharedInstance();
  return internal::pushLayer().coreData;
}

void OLPCoreData::setToken(const std::optional<std::string>& raw) {
  // Passing nothing keeps the stored token; removing it takes clearToken.
  if (raw) setRawData(*raw, olcommon::internal::kDeviceTokenKey);
}

std::optional<std::string> OLPCoreData::token() const { return rawData(olcommon::internal::kDeviceTokenKey); }

void OLPCoreData::clearToken() { OLConfigureCache::removeObjectForKey(olcommon::internal::kDeviceTokenKey); }

void OLPCoreData::setOldToken(const std::optional<std::string>& raw) {
  if (raw) setRawData(*raw, kOldDeviceTokenKey);
}

std::optional<std::string> OLPCoreData::oldToken() const { return rawData(kOldDeviceTokenKey); }

void OLPCoreData::clearOldToken() { OLConfigureCache::removeObjectForKey(kOldDeviceTokenKey); }

void OLPCoreData::setNotificationstate(const nlohmann::json& state) {
  if (olcommon::OLUtils::notEmptyString(state)) OLConfigureCache::setObject(state, kNotificationStateKey);
}

std::optional<std::string> OLPCoreData::notificationstate() const {
  return OLConfigureCache::textWithKey(kNotificationStateKey);
}

// Only a change is written. With 0 in memory, setting 0 returns early and leaves the settings
// cache untouched.
void OLPCoreData::setReportPolicy(std::int64_t policy) {
  {
    std::lock_guard lock(mutex_);
    if (reportPolicy_ == policy) return;
    reportPolicy_ = policy;
  }
  // Written after the lock is released, so the mutex is not held during a call into the settings
  // cache.
  OLConfigureCache::setObject(std::to_string(policy), kReportPolicyKey);
}

std::int64_t OLPCoreData::reportPolicy() const {
  std::lock_guard lock(mutex_);
  return reportPolicy_;
}

void OLPCoreData::setTagPolicy(std::int64_t policy) {
  {
    std::lock_guard lock(mutex_);
    if (tagPolicy_ == policy) return;
    tagPolicy_ = policy;
  }
  OLConfigureCache::setObject(std::to_string(policy), kTagPolicyKey);
}

std::int64_t OLPCoreData::tagPolicy() const {
  std::lock_guard lock(mutex_);
  return tagPolicy_;
}

// Unlike the launch check, a positive answer here also leaves a log line.
bool OLPCoreData::registerDailySended() const {
  if (!sentToday(kRegisterDateKey)) return false;
  internal::logPush(olcommon::kLogFlagInfo, "push_notivo_debug7");
  return true;
}

bool OLPCoreData::launchDailySended() const { return sentToday(kLaunchDateKey); }

void OLPCoreData::updateRegisterSendedDate() {
  OLConfigureCache::setObject(olcommon::OLUtils::dateString(), kRegisterDateKey);
}

void OLPCoreData::updateLaunchSendedDate() { OLConfigureCache::setObject(olcommon::OLUtils::dateString(), kLaunchDateKey); }

void OLPCoreData::clearRegisterSendedDate() { OLConfigureCache::removeObjectForKey(kRegisterDateKey); }

void OLPCoreData::clearLaunchSendedDate() { OLConfigureCache::removeObjectForKey(kLaunchDateKey); }

// Both copies have to go: the one in memory answers msgCache, and the stored archive would be
// loaded again by the next instance.
void OLPCoreData::clearCacheMsgs() {
  {
    std::lock_guard lock(mutex_);
    msgCache_.removeAllObjects();
  }
  OLConfigureCache::removeObjectForKey(kMessagesKey);
}

void OLPCoreData::clearAllData() {
  clearCacheMsgs();
  clearRegisterSendedDate();
  clearLaunchSendedDate();
  for (const char* key : {kLocationDateKey, kReportPolicyKey, kTagPolicyKey, olcommon::internal::kDeviceTokenKey}) {
    OLConfigureCache::removeObjectForKey(key);
  }
}

// Turns cached messages into click records. An entry with a nonzero duration is always listed with
// it, even for the excluded message; the exclusion applies only to entries without one.
nlohmann::json OLPCoreData::cacheMsgsArrayExceptMsgId(const std::string& msgId) const {
  // Works on a copy, so the mutex is free while the records are built and other threads may
  // replace the cache meanwhile.
  const OLHashArray cache = msgCache();
  nlohmann::json records = nlohmann::json::array();
  // The index is tested before it is lowered, so a count of 3 visits 2, 1, 0 and a count of 0
  // visits none, without the unsigned index wrapping inside the loop.
  for (std::size_t i = cache.count(); i-- > 0;) {
    const nlohmann::json entry = cache.objectAtIndex(i).value_or(nlohmann::json());
    if (!entry.is_object()) continue;
    const nlohmann::json duration = entryValue(entry, "duration");
    const nlohmann::json id = entryValue(entry, "msg_id");
    const nlohmann::json ts = entryValue(entry, "ts");
    // The duration may be a number or a text. "3.5" counts as timed, while "0", an empty text and
    // "abc" all parse to 0 and do not.
    const bool timed = duration.is_number() ? duration.get<double>() != 0
                       : duration.is_string() && std::strtod(duration.get<std::string>().c_str(), nullptr) != 0;
    if (timed) {
      records.push_back({{"msg_id", id}, {"action_type", 1}, {"ts", ts}, {"duration", duration}});
    } else if (!(id.is_string() && id.get<std::string>() == msgId)) {
      records.push_back({{"msg_id", id}, {"action_type", 1}, {"ts", ts}});
    }
  }
  return records;
}

OLHashArray OLPCoreData::msgCache() const {
  std::lock_guard lock(mutex_);
  return msgCache_;
}

// Replaces the copy in memory only; the stored archive is not written here.
void OLPCoreData::setMsgCache(OLHashArray cache) {
  std::lock_guard lock(mutex_);
  msgCache_ = std::move(cache);
}

}  // namespace notivo
