/*
 * Keeps a short page history for an outside crash module and turns a reported crash text into a
 * stored error row. Pages and the profile go out through one helper that calls the module's class
 * method. A crash text takes the other way in: it is joined with the support facts set earlier,
 * stored, and followed by the end of the session and the callback. The facts and the callback are
 * shared under a mutex, while the page list relies on the work queue alone.
 */
#include "OLAnalytics/Core/internal/CrashFacts.h"

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Models/OLANError.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLAnalytics/internal/OutsideText.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/objc/Registry.h"

namespace olanalytics::internal {
namespace {

constexpr const char* kCrashModuleInfoSelector = "setCrashUerInfo:";

bool crashModulePresent() { return objc::lookUpClass(olcommon::internal::kCrashReportingClass) != nullptr; }

void tellCrashModule(const nlohmann::json& info) {
  olcommon::OLUtils::performClass(olcommon::internal::kCrashReportingClass, kCrashModuleInfoSelector, info);
}

// A support fact as the crash text shows it: a text as it is, "(null)" when missing.
std::string supportFact(const nlohmann::json& info, const char* key) {
  // The test for the key must come first, because reading a missing key of a constant JSON object
  // is undefined.
  if (!info.contains(key) || info[key].is_null()) return "(null)";
  return info[key].is_string() ? info[key].get<std::string>() : jsonText(info[key]);
}

}  // namespace

void CrashFacts::pageActionLog(const std::string& pageName) {
  if (pageName.empty() || !crashModulePresent()) return;
  const nlohmann::json page = {{"name", pageName + "-" + std::to_string(olcommon::OLHelper::UTCTimeIntervalMS())}};
  cPages_.insert(cPages_.begin(), page);
  // One page is added at a time, so at most one falls off: the eleventh entry makes the size 11,
  // and index 10, the oldest, is erased.
  if (cPages_.size() > kPagesKept) cPages_.erase(kPagesKept);
  tellCrashModule({{"ol_action_log", {{"action_name", "page_view"}, {"source", 0}, {"action_parameter", cPages_}}}});
}

void CrashFacts::setProfile(const std::string& puid, const std::string& provider) {
  if (crashModulePresent()) tellCrashModule({{"ol_app_puid", puid}, {"ol_app_provider", provider}});
}

void CrashFacts::crashText(const std::string& text) {
  if (!MetrovaApp::sharedInstance().crashReportEnabled()) return;
  const nlohmann::json info = errorSupportInfo();
  // Facts that were never set are null and end the call here, before a record is made or the
  // session is touched.
  if (!info.is_object()) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error39");
    return;
  }
  auto record = std::make_shared<OLANError>();
  const std::string sid = engine_.sessionID();
  // The session's id is read before the session is ended below, so that the record and the row
  // both belong to the session that crashed.
  record->session_id = sid;
  record->context = text + "\n\ndSYM UUID: " + supportFact(info, "binary_uuid") + "\nCPU Type: " +
                    supportFact(info, "cpu_arch") + "\nSlide Address: " + supportFact(info, "slide_address") +
                    "\nBinary Image: " + supportFact(info, "image_name") +
                    "\nBase Address: " + supportFact(info, "image_base_address") + "\n";
  errors_.push_back(record);
  const nlohmann::json row = {
      {"context", record->context}, {"ts", static_cast<std::int64_t>(record->ts)}, {"error_source", 1}};
  storeSucceeded(OLANError::insertTable(sid, jsonText(row)), kStoreInsertFailed, OLUaDB::kErrorTable);
  MetrovaSession& session = MetrovaSession::sharedInstance();
  // The crash mark is set before the session is made inactive, so it is already there while the
  // session closes.
  session.setAppCrashed(true);
  session.appInactivate(nullptr);
  std::function<void()> callback;
  {
    std::lock_guard lock(mutex_);
    // The callback is copied out and run without the lock: the mutex is not recursive, so a
    // callback that sets new facts or another callback would otherwise block itself.
    callback = callback_;
  }
  if (callback) callback();
}

nlohmann::json CrashFacts::errorSupportInfo() const {
  std::lock_guard lock(mutex_);
  return errorSupportInfo_;
}

void CrashFacts::setErrorSupportInfo(nlohmann::json info) {
  std::lock_guard lock(mutex_);
  errorSupportInfo_ = std::move(info);
}

void CrashFacts::setCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  callback_ = std::move(callback);
}

}  // namespace olanalytics::internal
