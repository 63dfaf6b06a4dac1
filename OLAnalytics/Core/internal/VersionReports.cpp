/*
 * Reports data that earlier app versions left in the store when a session starts under the current
 * one. It compares the remembered version with the current one, reports the remembered one if they
 * differ, then reports other versions still found in the tables. Both routes share one sequence:
 * build the data, start a session with its header, build the envelope and remove the cached data.
 */
#include "OLAnalytics/Core/internal/VersionReports.h"

#include <cctype>

#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLAnalytics/libMetrovaLibrary/OLComPackage/OLComPackage.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigureCache.h"

namespace olanalytics::internal {
namespace {

constexpr const char* kAppVersionKey = "OLAppVersion";

// Ignores case, so "1.0B" equals "1.0b". The strings are taken by value because they are lowered
// in place, and the cast to unsigned char is needed since tolower is undefined for negative
// values.
bool sameVersion(std::string a, std::string b) {
  for (std::string* text : {&a, &b}) {
    for (char& c : *text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return a == b;
}

}  // namespace

bool VersionReports::sessionStarted(const std::string& current) {
  // Read first: the scan removes the rows no version's report takes, each with its line.
  foundation::Result<std::vector<std::string>> versions = OLUaDB::sharedInstance().loadVersionsInTables();
  const std::optional<std::string> old = checkVersion(current);
  // A failed scan skips only the remaining versions; the version check above has already run, and
  // its outcome is still answered.
  if (storeSucceeded(versions, kStoreQueryFailed, OLUaDB::kEventTable)) {
    reportRemainingVersions(current, old, versions.value());
  }
  return old.has_value();
}

// Answers the earlier version when the app was updated, and nothing on a first start or an
// unchanged version. The first start only records the current version, as there is no older one to
// report.
std::optional<std::string> VersionReports::checkVersion(const std::string& current) {
  const std::optional<std::string> stored = storedText(kAppVersionKey);
  if (!stored) {
    OLComPackage::setPreVersionStringInLocal(OLComPackage::preVersionString());
    OLComPackage::setPreVersionDateStringInLocal(OLComPackage::generateNewPreVersionDate());
    olcommon::OLConfigureCache::setObject(current, kAppVersionKey);
    return std::nullopt;
  }
  if (sameVersion(*stored, current)) return std::nullopt;
  // Read before the callback below overwrites them. Going from 1.1 to 1.2 with 1.0 remembered as
  // previous, the report for 1.1 carries 1.0 here, and only then does 1.1 become the previous
  // version.
  const nlohmann::json entries = {{"$pr_ve", OLComPackage::preVersionString()},
                                  {"$ud_da", OLComPackage::preVersionDateString()}};
  reportVersion(*stored, entries, [&](const nlohmann::json& header) {
    engine_.sessionStarts().sessionStartForBegonia(header, *stored, true, true);
    OLComPackage::setPreVersionStringInLocal(*stored);
    OLComPackage::setPreVersionDateStringInLocal(OLComPackage::generateNewPreVersionDate());
    olcommon::OLConfigureCache::setObject(current, kAppVersionKey);
  });
  return stored;
}

void VersionReports::reportRemainingVersions(const std::string& current, const std::optional<std::string>& reported,
                                             const std::vector<std::string>& versions) {
  for (const std::string& version : versions) {
    // The list was read before the version check, so it can still name the version just reported;
    // skipping it avoids a second report. The current version's rows are not old and are left
    // alone.
    if (sameVersion(version, current) || (reported && sameVersion(version, *reported))) continue;
    reportVersion(version, nlohmann::json::object(), [&](const nlohmann::json& header) {
      engine_.sessionStarts().doMakeSessionStartEnvelopeForBegonia(header, version, defconLevel(), true);
    });
  }
}

void VersionReports::reportVersion(const std::string& version, const nlohmann::json& entries,
                                   const std::function<void(const nlohmann::json& header)>& startSession) {
  const nlohmann::json data = engine_.report().ForceBuildReportDataWithVersion(version);
  nlohmann::json header = data.is_object() ? data.value("header", nlohmann::json::object()) : nlohmann::json::object();
  header.update(entries);
  // Set after the merge so that the version being reported wins over whatever the built header or
  // the entries hold.
  header["app_version"] = version;
  // Comes before the early return below, so the session start, and with it the saving of the new
  // version after an update, happens even when there is no content to send.
  startSession(header);
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  if (!data.is_object() || !data.contains("content") || !builder) return;
  builder->maxDataSpace();
  const nlohmann::json result = engine_.report().buildEnvelope(*builder, header, data["content"]);
  // Needs the finished envelope, because the removal works from its result together with the
  // version.
  engine_.report().removeCacheData(result, version);
  olcommon::sdk_debug_log("old version envelope: %@", jsonText(result));
}

}  // namespace olanalytics::internal
