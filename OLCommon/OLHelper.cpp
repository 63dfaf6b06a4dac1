/*
 * Answers the analytics side's questions from stored records, the device and the running
 * application. The time of the last post and the version record live in OLConfigureCache;
 * defconPass weighs the first against the envelope builder's defence level, while preVersions
 * reads, updates and stores the second. Missing or malformed records read as empty text or -1, so
 * a first launch needs no preparation. The overseas test moves from imprint to SIM to region and
 * stops at the first source that has a value.
 */
#include "OLCommon/OLHelper.h"

#include <cstdio>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/ModuleNames.h"
#include "OLCommon/internal/Utf8Cut.h"
#include "platform/device/Device.h"
#include "platform/objc/Registry.h"
#include "platform/ui/Application.h"

namespace olcommon {
namespace {

// The text of `key` in a record; empty when it is missing or not a text.
std::string textIn(const nlohmann::json& record, const char* key) {
  // Calling at on a non-object or with a missing key throws, so these tests must come first. A
  // record that was never stored arrives as JSON null and ends here too.
  if (!record.is_object() || !record.contains(key) || !record.at(key).is_string()) return {};
  return record.at(key).get<std::string>();
}

std::string secondsText(double seconds) {
  char text[64];
  // Six decimals are always written: 1700000000 becomes "1700000000.000000".
  std::snprintf(text, sizeof text, "%f", seconds);
  return text;
}

// Seconds since the last post that each defence level asks for.
double requiredQuietSeconds(int defcon) {
  // Levels 1 to 3 ask for 4, 8 and 24 hours. Level 0 and unknown levels ask for no wait.
  switch (defcon) {
    case 1:
      return 14400;
    case 2:
      return 28800;
    case 3:
      return 86400;
    default:
      return 0;
  }
}

}  // namespace

std::string OLHelper::sdkVersionString() {
  std::string version = kLibraryVersion;
  // Looked up on each call, so the suffix appears as soon as the class is registered.
  if (objc::lookUpClass(internal::kGameAnalyticsClass)) version += "+G";
  return version;
}

std::string OLHelper::appVersionString() { return OLUtils::appShortVersionString(); }

std::uint64_t OLHelper::UTCTimeIntervalMS() { return OLUtils::UTCIntervalMS(); }

std::string OLHelper::arrayToAgStr(const nlohmann::json& array) {
  std::string joined;
  if (!array.is_array()) return joined;
  for (const nlohmann::json& item : array) {
    // The type test must precede get_ref, which throws for anything but a text.
    if (!item.is_string() || item.get_ref<const std::string&>().empty()) continue;
    // Decided by the text built so far and not by position, so skipped items leave no stray
    // separator: ["", "a", 3, "b"] gives "a!b".
    if (!joined.empty()) joined += '!';
    joined += item.get<std::string>();
  }
  return joined;
}

bool OLHelper::checkU48Character(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // Without the cast, bytes of multi-byte characters would be negative where char is signed, and
    // would wrongly count as below '0'.
    if (static_cast<unsigned char>(c) < '0') return false;
  }
  return true;
}

std::string OLHelper::trimUTF8String(std::string_view text, long byteLength) {
  // A negative limit is raised to 0 before the conversion, which would otherwise turn it into a
  // huge size and let every text through.
  if (text.size() <= static_cast<std::size_t>(std::max(byteLength, 0L))) return std::string(text);
  if (byteLength <= 0) return {};
  std::string_view cut = text;
  while (cut.size() > static_cast<std::size_t>(byteLength)) {
    const long characters = static_cast<long>(internal::utf16Length(cut));
    // Ten three-byte characters with a limit of 10 give 10 * 10 / 30 - 1 = 2, which leaves 6
    // bytes. While the text is too long the quotient cannot exceed the character count, so
    // subtracting one makes each pass shorter and the loop ends.
    const long index = std::max(0L, byteLength * characters / static_cast<long>(cut.size()) - 1);
    cut = internal::utf16Prefix(cut, static_cast<std::size_t>(index));
  }
  return std::string(cut);
}

std::filesystem::path OLHelper::pellorSuperFilePath() { return OLFileUtility::ostrelDirectory() / "pellorSuper.plist"; }

std::filesystem::path OLHelper::pellorPreFilePath() { return OLFileUtility::ostrelDirectory() / "pellorPre.plist"; }

std::filesystem::path OLHelper::pellorEventsPath() { return OLFileUtility::ostrelDirectory() / "pellorEvents.plist"; }

bool OLHelper::checkIsOverseas() {
  if (std::optional<std::string> country = imprintProperty("country")) return *country != "cn";
  return isOverSeas();
}

bool OLHelper::isOverSeas() {
  const std::string mcc = OLUtils::mccString();
  // A known SIM code settles the matter without looking at the region. 460 and 461 are the mobile
  // country codes of mainland China.
  if (!mcc.empty()) return mcc != "460" && mcc != "461";
  return OLUtils::countryString() != "CN";
}

bool OLHelper::defconPass() {
  const double elapsed = elapsedTimeFromPost();
  // The -1 for a missing post time lands here, so the first post is never held back.
  if (elapsed <= 0) return true;
  std::shared_ptr<EnvelopeBuilding> builder = LibraryContext::current().envelopeBuilder();
  // Without a builder the level counts as 0, which asks for no quiet time.
  return elapsed >= requiredQuietSeconds(builder ? builder->defcon() : 0);
}

double OLHelper::elapsedTimeFromPost() {
  std::optional<nlohmann::json> last = OLConfigureCache::objectWithKey(internal::kLastPostIntervalKey);
  return elapsedTimeFromLastPost(last.value_or(nullptr));
}

double OLHelper::elapsedTimeFromLastPost(const nlohmann::json& seconds1970) {
  if (!seconds1970.is_number()) return -1;
  return OLUtils::durationNowWith1970TimeInterval(seconds1970.get<double>());
}

nlohmann::json OLHelper::preVersions(const std::string& version) {
  const nlohmann::json record = OLConfigureCache::objectWithKey(internal::kVersionRecordKey).value_or(nullptr);
  std::string previous = textIn(record, "$pr_ve");
  std::string updated = textIn(record, "$ud_da");
  // This reads the stored record again, so it must run before setObject below overwrites it.
  if (isCheckVersion(version)) {
    const std::string lastSeen = textIn(record, "app_version");
    // Going from a stored "1.0" to "2.0" makes "1.0" the previous version; with nothing stored it
    // is "0".
    previous = lastSeen.empty() ? std::string("0") : lastSeen;
    const nlohmann::json updates = OLConfigureCache::objectWithKey(internal::kUpdateVersionsKey).value_or(nullptr);
    // An update time already noted for this version wins over the current time.
    updated = textIn(updates, version.c_str());
    if (updated.empty()) updated = secondsText(LibraryContext::current().device().clock().secondsSince1970());
  }
  // Written on every call. For an unchanged version the old values are carried over, so repeated
  // calls give the same answer.
  OLConfigureCache::setObject({{"app_version", version}, {"$pr_ve", previous}, {"$ud_da", updated}},
                              internal::kVersionRecordKey);
  return {{"$pr_ve", previous}, {"$ud_da", updated}};
}

bool OLHelper::isCheckVersion(const std::string& version) {
  const nlohmann::json record = OLConfigureCache::objectWithKey(internal::kVersionRecordKey).value_or(nullptr);
  // A missing or unusable record reads as empty text, so any non-empty version counts as changed.
  return textIn(record, "app_version") != version;
}

int OLHelper::getAppState() {
  switch (ui::Application::shared().applicationState()) {
    case ui::ApplicationState::active:
      return 1;
    case ui::ApplicationState::inactive:
      return 2;
    case ui::ApplicationState::background:
      return 3;
  }
  return 0;
}

}  // namespace olcommon
