/*
 * Holds the part of OLRemoteConfig that reads values, sets defaults and reacts to the "ucc"
 * imprint. A changed imprint goes through fetchIfDue, which first takes over the fetch interval,
 * then decides whether a fetch is due and queues it on the report queue. Reads look in the active
 * remote entries and, where asked, fall back to the defaults. mutex_ guards the shared settings,
 * entries and defaults, and it is released before reporting, queueing or saving.
 */
#include <charconv>
#include <utility>
#include <vector>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReport.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"
#include "OLCommon/OLRemoteConfig/internal/PropertyList.h"
#include "OLCommon/internal/MainBundle.h"
#include "platform/foundation/Bundle.h"

namespace olcommon {
namespace {

constexpr std::size_t kImprintFieldCount = 4;

// The four "@"-separated fields of a "ucc" value; nothing for any other count.
std::optional<std::vector<std::string>> imprintFields(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    // Splits by hand so that empty fields are kept and counted. "cfg1@x@45@1" gives "cfg1", "x",
    // "45" and "1"; "cfg3@x@7" gives three fields and is rejected below.
    const std::size_t at = value->find('@', start);
    fields.push_back(value->substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (fields.size() != kImprintFieldCount) return std::nullopt;
  return fields;
}

// A whole number of seconds, 1 or more; nothing for text that is not one.
std::optional<long long> wholeSeconds(const std::string& text) {
  long long seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text has to be consumed: "12s" parses as 12 but stops before the "s", so it is
  // refused. "abc", "0", "-5" and numbers too large for long long are refused as well.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 1) return std::nullopt;
  return seconds;
}

}  // namespace

// Takes the minimum fetch interval from the third field and returns whether the fourth is "1". The
// two are independent: "cfg1@x@90@0" still sets 90 seconds. An unusable third field leaves the
// interval as it was.
bool OLRemoteConfig::changeConfigSettings(const std::optional<std::string>& value) {
  std::optional<std::vector<std::string>> fields = imprintFields(value);
  if (!fields) return false;
  if (std::optional<long long> seconds = wholeSeconds((*fields)[2])) {
    std::lock_guard lock(mutex_);
    configSettings_.setMinimumFetchInterval(static_cast<double>(*seconds));
  }
  return (*fields)[3] == "1";
}

// True means that a fetch is due, not that the value is a duplicate. No value gives false; a value
// without four fields gives true, as there is no identifier to compare. Otherwise the first field
// is compared with the cached identifier: with "cfg1" cached, "cfg1@x@90@0" gives false and
// "cfg2@x@0@1" gives true.
bool OLRemoteConfig::changeDuplicate(const std::optional<std::string>& value) {
  if (!value) return false;
  std::optional<std::vector<std::string>> fields = imprintFields(value);
  if (!fields) return true;
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey(kIdentifierCacheKey);
  if (stored && !stored->is_string()) return true;
  return !stored || stored->get<std::string>() != (*fields)[0];
}

void OLRemoteConfig::imprintObserveValueForImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                                                      const std::optional<std::string>&) {
  if (key == kImprintKey) fetchIfDue(newValue);
}

void OLRemoteConfig::fetchIfDue(const std::optional<std::string>& ucc) {
  // Runs before the duplicate check so that a new interval is applied even when the identifier is
  // known and no fetch follows.
  changeConfigSettings(ucc);
  if (!changeDuplicate(ucc)) return;
  std::optional<std::string> identifier;
  if (std::optional<std::vector<std::string>> fields = imprintFields(ucc)) {
    identifier = (*fields)[0];
    std::lock_guard lock(mutex_);
    // A fetch for this identifier is already under way, so set-up and an imprint arriving together
    // start only one. A value without four fields has no identifier and skips this check.
    if (fetchingIdentifier_ == identifier) return;
    fetchingIdentifier_ = identifier;
  }
  // Captures a weak pointer, so a queued fetch does not keep the object alive; if it is gone by
  // then, nothing runs.
  OLRemoteConfigABReport::getReportQueue()->async([weak = weak_from_this(), identifier = std::move(identifier)] {
    if (std::shared_ptr<OLRemoteConfig> self = weak.lock()) self->runFetch(OLRemoteConfigStore::kActiveStatusReady, nullptr, identifier);
  });
}

nlohmann::json OLRemoteConfig::configValueForKey(const nlohmann::json& key) {
  nlohmann::json value = remoteValueForKey(key);
  // A remote entry whose value is JSON null counts as missing here and gives way to the default.
  return value.is_null() ? defaultValueForKey(key) : value;
}

// Asks one source only, without falling back to the other; an unknown source gives null.
nlohmann::json OLRemoteConfig::configValueForKey(const nlohmann::json& key, int source) {
  switch (source) {
    case kSourceRemote: return remoteValueForKey(key);
    case kSourceDefault: return defaultValueForKey(key);
    default: return nullptr;
  }
}

nlohmann::json OLRemoteConfig::remoteValueForKey(const nlohmann::json& key) {
  if (!key.is_string() || key.get_ref<const std::string&>().empty()) return nullptr;
  std::optional<OLRemoteConfigModel> found;
  double identifier = 0;
  {
    // Copies the entry and the identifier under one lock so that the report pairs a value with the
    // reply it came from. With duplicate keys the first entry wins.
    std::lock_guard lock(mutex_);
    for (const OLRemoteConfigModel& model : remoteConfigArr_) {
      if (model.k() == key.get_ref<const std::string&>()) {
        found = model;
        break;
      }
    }
    identifier = remoteConfigIdentifier_;
  }
  // Reading a remote value is what triggers the exposure report, so this runs on each lookup with
  // a usable key, even when no entry was found. Reads of defaults report nothing.
  OLRemoteConfigABReport::reportConfigModel(found, identifier);
  return found ? found->v() : nlohmann::json();
}

nlohmann::json OLRemoteConfig::defaultValueForKey(const nlohmann::json& key) {
  if (!key.is_string() || key.get_ref<const std::string&>().empty()) return nullptr;
  std::lock_guard lock(mutex_);
  if (!defaultsConfigDic_.is_object()) return nullptr;
  auto found = defaultsConfigDic_.find(key.get_ref<const std::string&>());
  return found != defaultsConfigDic_.end() ? *found : nlohmann::json();
}

void OLRemoteConfig::setDefaults(const nlohmann::json& defaults) {
  // A refused argument leaves the current defaults alone, while null arrives as an empty object
  // and clears them.
  if (std::optional<nlohmann::json> valid = OLRemoteConfigUtility::checkValidDefaults(defaults)) doSetDefaults(*valid);
}

void OLRemoteConfig::setDefaultsFromPlistFileName(const std::string& name) {
  const foundation::Bundle* bundle = internal::mainBundleIfAny();
  const std::optional<std::filesystem::path> path =
      bundle ? bundle->pathForResource(name, name.ends_with(".plist") ? "" : "plist") : std::nullopt;
  if (!path) {
    LibraryContext::current().writeSystemLog("OLRemoteConfig: no property list " + name + " in the main bundle; the defaults stay");
    return;
  }
  foundation::Result<nlohmann::json> read = internal::propertyListFile(*path);
  // Covers both a file that cannot be read and one whose top level is not a dictionary; the log
  // line tells them apart.
  if (!read || !read.value().is_object()) {
    LibraryContext::current().writeSystemLog("OLRemoteConfig: " + path->filename().string() + " holds no dictionary (" +
                        (read ? std::string("another value") : read.error().localizedDescription) +
                        "); the defaults stay");
    return;
  }
  doSetDefaults(read.value());
}

// Replaces the defaults as a whole, without merging. Memory is updated first, so reads see the new
// values at once, and the store keeps them for the next launch.
void OLRemoteConfig::doSetDefaults(const nlohmann::json& defaults) {
  if (!defaults.is_object()) return;
  {
    std::lock_guard lock(mutex_);
    defaultsConfigDic_ = defaults;
  }
  OLRemoteConfigStore::shareInstance().saveDefaultsConfig(defaults);
}

}  // namespace olcommon
