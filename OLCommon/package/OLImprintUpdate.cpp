// The imprint: its checksum, its lookup and the merge of a server's imprint into the stored one.

#include <algorithm>
#include <cctype>
#include <vector>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/HostName.h"
#include "OLCommon/internal/ModuleNames.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/package/OLFilterImprint.h"
#include "OLCommon/package/OLImprintObserverManager.h"
#include "OLCommon/package/internal/CachedWire.h"
#include "OLCommon/package/internal/PayloadText.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

using Property = OLTImprint::Property;

constexpr const char* kAutoTrackSwitchKey = "use_autotrack";
constexpr const char* kAutoTrackDigestKey = "autotrack_md5";
constexpr const char* kVisualKey = "utm-visual";
constexpr const char* kDefconImprintKey = "defcon";
constexpr const char* kTransientKey = "oltt";
constexpr const char* kOlidKey = "olid";
constexpr const char* kExperimentKey = "client_test";

std::string folded(const std::string& text) {
  std::string lower = text;
  // The cast matters: std::tolower is undefined for negative values other than EOF, which a plain
  // char above 127 can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The entry's value when the key is there and its value is set.
std::optional<std::string> setValue(const Property& property, const std::string& key) {
  auto found = property.find(key);
  if (found == property.end() || !found->second.valueIsSet()) return std::nullopt;
  return found->second.value();
}

// Treats an empty text like a missing or withdrawn one, where setValue() tells them apart.
std::optional<std::string> nonEmptyValue(const Property& property, const std::string& key) {
  std::optional<std::string> value = setValue(property, key);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

void postOnMain(std::string name, foundation::UserInfo userInfo) {
  // The device is held weakly, so a queued notification does not keep it alive; if it is gone by
  // the time the main queue runs the block, nothing is posted. Queueing also keeps the receivers
  // from running under the lock that updateImprint() holds.
  std::weak_ptr<device::Device> device = LibraryContext::current().deviceShared();
  dispatch::Queue::main()->async([device, name = std::move(name), userInfo = std::move(userInfo)] {
    if (std::shared_ptr<device::Device> alive = device.lock()) alive->notificationCenter().post(name, nullptr, userInfo);
  });
}

// Does nothing unless the binding class is present and the answer touches the switch or the
// digest.
void announceAutoTracking(const Property& before, const Property& arriving) {
  if (!objc::lookUpClass(internal::kAutoEventBindingClass)) return;
  if (!arriving.contains(kAutoTrackSwitchKey) && !arriving.contains(kAutoTrackDigestKey)) return;
  // A switch missing from the answer keeps its earlier value, while one that arrives empty or
  // withdrawn counts as "0" and does not fall back.
  const std::string switchText = arriving.contains(kAutoTrackSwitchKey)
                                     ? nonEmptyValue(arriving, kAutoTrackSwitchKey).value_or("0")
                                     : nonEmptyValue(before, kAutoTrackSwitchKey).value_or("0");
  const std::string digest = nonEmptyValue(arriving, kAutoTrackDigestKey).value_or("");
  // The digest alone decides. With "a" stored and "a" arriving nothing is posted, whatever the
  // switch says; with no digest stored, the empty optional differs even from "", so a switch
  // arriving alone is announced.
  if (setValue(before, kAutoTrackDigestKey) == digest) return;
  postOnMain("kOLAutoEventBindingEnableNotification",
             {{kAutoTrackSwitchKey, switchText}, {kAutoTrackDigestKey, digest}});
}

void announceVisual(const Property& before, const Property& arriving) {
  if (!objc::lookUpClass(internal::kVisualTrackingClass)) return;
  std::optional<std::string> visual = setValue(arriving, kVisualKey);
  // A withdrawn key is not announced, nor is a value equal to the stored one.
  if (!visual || setValue(before, kVisualKey) == visual) return;
  postOnMain("kOLVisualEnableNotification", {{kVisualKey, *visual}});
}

// An answer without the key leaves the level alone. A withdrawn key clears the cached level and
// sets the running one to 0, so cache and builder stay in step.
void applyDefcon(const Property& arriving) {
  auto found = arriving.find(kDefconImprintKey);
  if (found == arriving.end()) return;
  if (!found->second.valueIsSet()) {
    OLConfigureCache::removeObjectForKey(internal::kDefconKey);
    OLEnvelopeBuild::sharedInstance().setDefcon(0);
    return;
  }
  std::int64_t level = internal::integerValue(found->second.value());
  // Out of range means 0, not the nearest bound: "2" stays 2, but "5" and "-1" both become 0. The
  // check is made on the wide integer, so the later cast to int loses nothing.
  if (level < 0 || level > 3) level = 0;
  OLConfigureCache::setObject(std::to_string(level), internal::kDefconKey);
  OLEnvelopeBuild::sharedInstance().setDefcon(static_cast<int>(level));
}

// The hosts an imprint may choose for uploads; each must be a plain host name.
bool isHostKey(const std::string& key) {
  return key == "domain_p" || key == "domain_s" || key == "oversea_domain_p" || key == "oversea_domain_s" ||
         key == "sl_domain_p";
}

// A host value that would put more than a host into an upload URL.
bool refusedHost(const std::string& key, const OLTImprintValue& entry) {
  // Empty host values are let through and replace the previous host; only a non-empty text that is
  // not a plain host name is refused.
  if (!isHostKey(key) || !entry.valueIsSet() || entry.value().empty() || internal::isPlainHostName(entry.value())) {
    return false;
  }
  logLiteral(kLogComponentCommon, kLogFlagWarning, "The imprint's %@ is not a plain host name; the previous host stays.",
             key);
  return true;
}

// Keys a filter handler consumes, "oltt" and withdrawn keys leave the stored imprint; the rest
// replace or join it, but a host that is not a plain host name leaves the previous one.
Property merged(const Property& stored, const Property& arriving) {
  // With no filter handlers, stored {a: 1, b: 2} and arriving {a: withdrawn, c: 3} give {b: 2, c:
  // 3}. Keys the answer does not mention stay.
  Property result = stored;
  if (arriving.empty()) return result;
  // A stored transient entry goes with any non-empty answer, even one that does not name the key.
  result.erase(kTransientKey);
  OLFilterImprint& filters = OLFilterImprint::sharedInstance();
  for (const auto& [key, entry] : arriving) {
    if (filters.hasFilterImprintKey(key) || key == kTransientKey || !entry.valueIsSet()) {
      result.erase(key);
    } else if (!refusedHost(key, entry)) {
      result[key] = entry;
    }
  }
  return result;
}

void runFilterHandlers(const Property& arriving) {
  for (const auto& [key, entry] : arriving) {
    // A withdrawn key is passed on as an empty string, so a handler cannot tell the two apart.
    OLBuildPayload::processFilterImprintKey(key, entry.valueIsSet() ? entry.value() : "");
  }
}

void applyExperiments(const Property& arriving) {
  // In the integrated test mode the server's experiment entry is ignored: it neither configures
  // nor clears anything.
  const bool testMode = OLEnvelopeBuild::isIntegratedTestModel();
  if (!testMode && arriving.contains(kExperimentKey)) {
    if (std::optional<std::string> experiment = setValue(arriving, kExperimentKey)) {
      OLBuildPayload::configureExperimentWithString(*experiment);
    } else {
      // The key arrived without a value, which ends the experiment, so all three cached parts go
      // together.
      for (const char* key : {internal::kExperimentGroupInfoKey, internal::kExperimentRPTKey, internal::kExperimentDOMKey}) {
        OLConfigureCache::removeObjectForKey(key);
      }
    }
  }
  // A plain report interval counts in either mode, the experiment and test interval keys only
  // outside test mode. The flag is only ever raised here, and naming a key is enough, even if its
  // value is unchanged.
  const bool intervalTouched = (!testMode && (arriving.contains(kExperimentKey) || arriving.contains("test_report_interval"))) ||
                               arriving.contains("report_interval");
  if (intervalTouched) OLConfigureCache::setObject(true, internal::kReportIntervalChangeKey);
}

void tellObservers(const Property& before, const Property& arriving) {
  OLImprintObserverManager& observers = OLImprintObserverManager::sharedInstance();
  if (!observers.existImprintObserver()) return;
  for (const auto& [key, entry] : arriving) {
    // Observers get the value as it arrived, not as merged, so they also hear of keys that were
    // consumed by a filter, refused as a host or left unchanged.
    observers.processImprintKey(key, entry.valueIsSet() ? std::optional(entry.value()) : std::nullopt,
                                setValue(before, key));
  }
}

}  // namespace

// Joins key, value, time and guid of each entry, then the version, and hashes the text. One entry
// "a" with value "1", time 5 and guid "g" in version 2 gives "a15g2". Unset values and guids add
// nothing, and the imprint's own checksum is not part of the text.
std::string OLBuildPayload::generateImprintChecksum(const OLTImprint& imprint) {
  // The pointers lead into the imprint's own map, which stays unchanged while they are used.
  std::vector<const Property::value_type*> entries;
  for (const auto& entry : imprint.property()) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    const std::string foldedA = folded(a->first);
    const std::string foldedB = folded(b->first);
    // The map orders "B" before "a"; folding puts "a" first. Keys that differ only in case fall
    // back to the exact comparison, so the order, and with it the checksum, is fully determined.
    return foldedA != foldedB ? foldedA < foldedB : a->first < b->first;
  });
  std::string text;
  for (const auto* entry : entries) {
    const OLTImprintValue& value = entry->second;
    text += entry->first;
    if (value.valueIsSet()) text += value.value();
    text += std::to_string(value.ts());
    if (value.guidIsSet()) text += value.guid();
  }
  text += std::to_string(imprint.version());
  return internal::md5Hex(text);
}

bool OLBuildPayload::validateImprintChecksum(const OLTImprint& imprint) {
  // An imprint without a property set is refused before any hash is computed.
  return imprint.propertyIsSet() && imprint.checksum() == generateImprintChecksum(imprint);
}

std::optional<std::string> OLBuildPayload::imprintWithData(std::string_view bytes, const std::string& key) {
  if (bytes.empty()) return std::nullopt;
  // The result is a copy, so it outlives the decoded imprint. A key that is absent or withdrawn
  // gives nothing.
  return setValue(internal::decodedWire<OLTImprint>(bytes).property(), key);
}

// Merges an answer into the stored imprint and then spreads its effects. Merging, writing and the
// size check come first, so an answer that fails either of the last two changes nothing and nobody
// hears of it.
void OLBuildPayload::updateImprint(const OLTImprint& incoming) {
  const Property& arriving = incoming.property();
  OLTImprint stored;
  Property before;
  {
    // Answers of both upload queues merge one after the other.
    std::lock_guard lock(sharedInstance().imprintMutex_);
    // With nothing cached, the merge starts from an empty set whose fields are all marked as set,
    // as the required ones must be for writing.
    stored = internal::cachedWire<OLTImprint>(internal::kImprintKey).value_or(OLTImprint({}, 0, ""));
    // The earlier entries are kept as a copy, since every later step compares the answer with
    // them.
    before = stored.property();
    stored.setProperty(merged(before, arriving));
    stored.setVersion(incoming.version());
    // Computed last because it covers the merged entries and the new version. It describes the
    // stored set, not the answer, and so can differ from the checksum the server sent.
    stored.setChecksum(generateImprintChecksum(stored));
    foundation::Result<std::string> bytes = stored.write();
    if (!bytes) {
      internal::logWireException(bytes.error());
      return;
    }
    // Every envelope carries the stored imprint: one too large for an envelope would stop all
    // uploads, and the server could never send a smaller one.
    if (bytes.value().size() > kMaxImprintBytes) {
      logLiteral(kLogComponentCommon, kLogFlagError, "The server's imprint would take %@ bytes (at most %@); it is not stored.",
                 bytes.value().size(), kMaxImprintBytes);
      return;
    }
    // These steps run under the lock, so the effects of two answers come in the same order as
    // their merges.
    announceAutoTracking(before, arriving);
    announceVisual(before, arriving);
    applyDefcon(arriving);
    runFilterHandlers(arriving);
    internal::storeData(bytes.value(), internal::kImprintKey);
  }
  // The lock is released here; what follows works on local copies, and another answer may merge
  // meanwhile.
  saveOLKid();

  std::optional<std::string> olid = nonEmptyValue(stored.property(), kOlidKey);
  // Reported only when the identifier goes from missing or empty to a value; a later change from
  // one value to another is not passed on.
  if (olid && !nonEmptyValue(before, kOlidKey)) {
    OLUtils::performClass(internal::kCrashReportingClass, "setUserInfo:", nlohmann::json{{"ol_olid", *olid}});
  }
  applyExperiments(arriving);
  tellObservers(before, arriving);
}

}  // namespace olcommon
