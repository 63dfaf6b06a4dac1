/*
 * Decides whether an exposure is due and keeps the answer's inputs in step between memory and the
 * store. Valid rows are loaded at construction; after that, checks read only the map, while adding
 * an item, starting a report and recording a success also write the row through save(). The report
 * status lives in memory alone, so a report cut off by the end of the process does not block its
 * id in the next one.
 */
#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReportStrategy.h"

#include <cmath>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLUtils.h"

namespace olcommon {

OLRemoteConfigABReportStrategy::OLRemoteConfigABReportStrategy() { getABRemoteConfig(); }

void OLRemoteConfigABReportStrategy::getABRemoteConfig() {
  std::map<std::string, OLRemoteConfigABReportStrategyItem> loaded;
  for (const nlohmann::json& row : OLRemoteConfigStore::shareInstance().getABRemoteConfig()) {
    OLRemoteConfigABReportStrategyItem item;
    item.parseDic(row);
    // Invalid rows are dropped, which makes their ids first exposures again. If two rows share an
    // id, the later one wins.
    if (item.isValid()) loaded[item.reportId] = std::move(item);
  }
  items_ = std::move(loaded);
}

bool OLRemoteConfigABReportStrategy::checkRemoteConfigABReport(const std::string& reportId, double lastReportTime,
                                                               double reportInterval) {
  // The negated comparisons also turn away NaN, which a plain "< 0" or "<= 0" would let through.
  if (reportId.empty() || !(lastReportTime >= 0) || !(reportInterval > 0)) return false;
  const double now = static_cast<double>(OLUtils::UTCIntervalMS()) / 1000.0;
  // Milliseconds become seconds before comparing. With a 60 s interval, a last report at 1,000,000
  // ms is due again at 1,060,000 ms, as exactly 60 s is enough. The absolute difference keeps a
  // clock set far back from blocking reports until it catches up.
  return std::fabs(now - lastReportTime / 1000.0) >= reportInterval;
}

OLRemoteConfigABReportStrategy::Check OLRemoteConfigABReportStrategy::checkRemoteConfigABReport(
    const std::string& reportId) const {
  auto found = items_.find(reportId);
  // Tested before validity and time, because an in-flight first report still has success time 0
  // and would otherwise count as due.
  if (found != items_.end() && found->second.reportStatus == OLRemoteConfigABReportStrategyItem::kInFlight) {
    return kNotDue;
  }
  if (found == items_.end() || !found->second.isValid()) return kNoItem;
  const OLRemoteConfigABReportStrategyItem& item = found->second;
  return checkRemoteConfigABReport(reportId, item.lastSuccessTime, item.reportInterval) ? kDue : kNotDue;
}

void OLRemoteConfigABReportStrategy::addRemoteConfigABReport(const std::string& reportId, double identifier,
                                                             double lastSuccessTime, double clientTs,
                                                             const OLRemoteConfigModel& model) {
  if (!model.isValid() || reportId.empty()) return;
  OLRemoteConfigABReportStrategyItem item;
  item.identifier = identifier;
  item.reportId = reportId;
  item.model = model.toDic();
  item.lastSuccessTime = lastSuccessTime;
  item.clientTs = clientTs;
  item.reportStatus = OLRemoteConfigABReportStrategyItem::kAdded;
  // The row has to be saved before the next line moves the item's contents into the map.
  save(item, identifier, 0);
  items_[reportId] = std::move(item);
}

void OLRemoteConfigABReportStrategy::updateGetRemoteConfigABReport(const std::string& reportId, double clientTs) {
  OLRemoteConfigABReportStrategyItem* item = validItem(reportId);
  if (!item) return;
  item->clientTs = clientTs;
  // Saves the new clientTs with the old success time, since the outcome of this report is not
  // known yet.
  save(*item, item->identifier, item->lastSuccessTime);
}

void OLRemoteConfigABReportStrategy::updateSuccessRemoteConfigABReport(const std::string& reportId, double identifier,
                                                                       double lastSuccessTime,
                                                                       const OLRemoteConfigModel& model) {
  OLRemoteConfigABReportStrategyItem* item = model.isValid() ? validItem(reportId) : nullptr;
  if (!item) return;
  item->lastSuccessTime = lastSuccessTime;
  ++item->lastSuccessTimeCount;
  save(*item, identifier, lastSuccessTime);
}

void OLRemoteConfigABReportStrategy::updateRemoteConfigABReport(const std::string& reportId, long reportStatus) {
  auto found = items_.find(reportId);
  if (found != items_.end()) found->second.reportStatus = reportStatus;
}

// The pointer refers to the map's own entry, so changes through it stick. Adding other ids leaves
// it valid; reloading the map does not.
OLRemoteConfigABReportStrategyItem* OLRemoteConfigABReportStrategy::validItem(const std::string& reportId) {
  auto found = items_.find(reportId);
  return found != items_.end() && found->second.isValid() ? &found->second : nullptr;
}

void OLRemoteConfigABReportStrategy::save(const OLRemoteConfigABReportStrategyItem& item, double identifier,
                                          double lastSuccessTime) {
  OLRemoteConfigStore::shareInstance().saveABRemoteConfigWithModel(item.model, item.reportId, identifier,
                                                                   lastSuccessTime, item.clientTs, item.reportInterval);
}

}  // namespace olcommon
