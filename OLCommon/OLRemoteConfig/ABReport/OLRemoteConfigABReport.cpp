/*
 * Sends one report per due exposure and turns the outcome into state for later exposures. An
 * exposure hops to the report queue, where the strategy decides whether it is due, the item is
 * marked in flight and the request is made. The completion hops back to the same queue before
 * touching the strategy, so its state needs no lock. Failures go to the store as JSON text, and
 * making a reporter queues one combined resend of them.
 */
#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWork.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWorkParam.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigLayer.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "platform/dispatch/Queue.h"

namespace olcommon {
namespace {

using Item = OLRemoteConfigABReportStrategyItem;

double nowMS() { return static_cast<double>(OLUtils::UTCIntervalMS()); }

// The report of one exposure; absent members left out.
nlohmann::json reportObject(const OLRemoteConfigModel& model, double clientTs) {
  OLRemoteConfigNetWorkParam& param = OLRemoteConfigNetWorkParam::shareInstance();
  param.getNewestParam();
  const OLRemoteConfigNetWorkParam::Fields fields = param.fields();
  // The key is dereferenced without a check here; processConfigModel has already returned for a
  // model without one. The time is cast so that it is sent as a whole number of milliseconds.
  nlohmann::json report = {{"clientTs", static_cast<std::int64_t>(clientTs)}, {"key", *model.k()}, {"value", model.v()}};
  if (!model.e().is_null()) report["expId"] = model.e();
  if (!model.g().is_null()) report["groupId"] = model.g();
  if (fields.appkey) report["appkey"] = *fields.appkey;
  if (fields.olid) report["olid"] = *fields.olid;
  return report;
}

// Work for the shared reporter on the report queue.
void onReportQueue(std::function<void(OLRemoteConfigABReport&)> work) {
  // The reporter is looked up when the work runs, not when it is queued, so the first exposure
  // makes it on the report queue.
  OLRemoteConfigABReport::getReportQueue()->async([work = std::move(work)] { work(OLRemoteConfigABReport::shareInstance()); });
}

}  // namespace

const std::shared_ptr<dispatch::Queue>& OLRemoteConfigABReport::getReportQueue() {
  internal::RemoteConfigLayer& layer = LibraryContext::current().remoteConfigLayer();
  std::call_once(layer.reportQueueOnce, [&] { layer.reportQueue = dispatch::Queue::serial(kQueueLabel); });
  return layer.reportQueue;
}

OLRemoteConfigABReport& OLRemoteConfigABReport::shareInstance() {
  internal::RemoteConfigLayer& layer = LibraryContext::current().remoteConfigLayer();
  return internal::madeOnce(layer.abReportOnce, layer.abReport, [] { return std::make_shared<OLRemoteConfigABReport>(); });
}

void OLRemoteConfigABReport::reportConfigModel(const std::optional<OLRemoteConfigModel>& model, double identifier) {
  // Values that are not part of an experiment stop here, before the queue or the reporter is made
  // on their account.
  if (!model || model->type() != OLRemoteConfigModel::kTypeExperiment) return;
  // The model is copied into the closure because the caller's reference may be gone by the time
  // the queue runs it.
  onReportQueue([model = *model, identifier](OLRemoteConfigABReport& reporter) {
    reporter.processConfigModel(model, identifier);
  });
}

std::string OLRemoteConfigABReport::reportIdOf(double identifier, const std::string& key) {
  // Out of the 64-bit range (never a real reply's "ts") counts as 0 rather than overflowing.
  const bool fits = std::isfinite(identifier) && std::fabs(identifier) < 9.2e18;
  // The bound lies just under 2^63 (about 9.22e18), so the cast is defined. Truncation goes toward
  // zero: 1234.9 with "color" gives "1234_color", -3.7 with "k" gives "-3_k", and NaN or 1e30
  // gives "0_k".
  return std::to_string(fits ? static_cast<std::int64_t>(identifier) : 0) + "_" + key;
}

OLRemoteConfigABReport::OLRemoteConfigABReport() {
  // Queued rather than called directly: the constructor runs inside the once-only making of the
  // shared reporter, and asking for that reporter here would re-enter it.
  getReportQueue()->async([] { OLRemoteConfigABReport::shareInstance().postFailedABRemoteConfig(); });
}

// Runs one exposure through check, bookkeeping and post. The in-flight mark is set in the same
// queue item as the check, so a second exposure queued right behind finds kNotDue and sends
// nothing.
void OLRemoteConfigABReport::processConfigModel(const OLRemoteConfigModel& model, double identifier) {
  if (!model.k()) return;
  const std::string reportId = reportIdOf(identifier, *model.k());
  const OLRemoteConfigABReportStrategy::Check check = reportStrategy_.checkRemoteConfigABReport(reportId);
  if (check == OLRemoteConfigABReportStrategy::kNotDue) return;
  const double clientTs = nowMS();
  if (check == OLRemoteConfigABReportStrategy::kDue) {
    reportStrategy_.updateGetRemoteConfigABReport(reportId, clientTs);
  } else {
    // A success time of 0 means "never reported", so the id stays due until a report gets through.
    reportStrategy_.addRemoteConfigABReport(reportId, identifier, 0, clientTs, model);
  }
  // Must follow the add above, since the status update ignores ids the strategy does not hold.
  reportStrategy_.updateRemoteConfigABReport(reportId, Item::kInFlight);
  const nlohmann::json report = reportObject(model, clientTs);
  // Even a single report travels inside an array, the same shape the resend uses.
  OLRemoteConfigNetWork::reportWithParam(
      nlohmann::json::array({report}),
      [reportId, identifier, model, report](OLRemoteConfigRequestStatus, std::optional<nlohmann::json>,
                                            std::optional<foundation::Error> error) {
        const bool failed = error.has_value();
        onReportQueue([reportId, identifier, model, report, failed](OLRemoteConfigABReport& reporter) {
          if (failed) {
            // The last success time is left alone on failure, so the next exposure is not held
            // back by a new interval and sends a report of its own besides the stored one.
            reporter.reportStrategy_.updateRemoteConfigABReport(reportId, Item::kFailed);
            if (std::optional<std::string> text = OLRemoteConfigUtility::JSONFragment(report)) {
              OLRemoteConfigStore::shareInstance().saveFailedABRemoteConfigWithReportJson(*text, reportId);
            }
            return;
          }
          reporter.reportStrategy_.updateRemoteConfigABReport(reportId, Item::kPosted);
          // The interval counts from the moment the success is handled, not from clientTs, which
          // was taken before the request.
          reporter.reportStrategy_.updateSuccessRemoteConfigABReport(reportId, identifier, nowMS(), model);
        });
      });
}

void OLRemoteConfigABReport::postFailedABRemoteConfig() {
  const std::vector<OLRemoteConfigStore::FailedReport> stored = OLRemoteConfigStore::shareInstance().getFailedABRemoteConfig();
  nlohmann::json reports = nlohmann::json::array();
  std::int64_t lastRowRead = 0;
  for (const OLRemoteConfigStore::FailedReport& failed : stored) {
    // Rows that are skipped as unreadable count too, so the mark covers everything read in this
    // pass.
    lastRowRead = std::max(lastRowRead, failed.rowId);
    std::optional<nlohmann::json> report = OLRemoteConfigUtility::JSONValue(failed.reportJson);
    if (report && report->is_object()) reports.push_back(std::move(*report));
  }
  if (reports.empty()) return;
  OLRemoteConfigNetWork::reportWithParam(
      reports, [lastRowRead](OLRemoteConfigRequestStatus, std::optional<nlohmann::json>,
                             std::optional<foundation::Error> error) {
        // On an error the rows stay for a later reporter. On success the delete is bounded by the
        // last row read, so that a failure stored while the resend was under way is kept.
        if (error) return;
        getReportQueue()->async([lastRowRead] { OLRemoteConfigStore::shareInstance().deleteFailedABRemoteConfig(lastRowRead); });
      });
}

}  // namespace olcommon
