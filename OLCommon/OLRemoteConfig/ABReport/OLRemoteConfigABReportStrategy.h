#pragma once

#include <map>
#include <string>

#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReportStrategyItem.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigModel.h"

namespace olcommon {

// Which exposures are due for a report, per report id, kept in memory and in abConfigTable.
// Only the A/B report queue uses it once made.
class OLRemoteConfigABReportStrategy {
 public:
  enum Check : int { kNoItem = 0, kDue = 1, kNotDue = 2 };

  // Loads the valid stored items.
  OLRemoteConfigABReportStrategy();

  void getABRemoteConfig();
  // Whether `reportInterval` seconds have passed since `lastReportTime` (ms), either way.
  static bool checkRemoteConfigABReport(const std::string& reportId, double lastReportTime, double reportInterval);
  // kNotDue also while a report of the id is in flight.
  Check checkRemoteConfigABReport(const std::string& reportId) const;
  void addRemoteConfigABReport(const std::string& reportId, double identifier, double lastSuccessTime,
                               double clientTs, const OLRemoteConfigModel& model);
  void updateGetRemoteConfigABReport(const std::string& reportId, double clientTs);
  void updateSuccessRemoteConfigABReport(const std::string& reportId, double identifier, double lastSuccessTime,
                                         const OLRemoteConfigModel& model);
  void updateRemoteConfigABReport(const std::string& reportId, long reportStatus);

  const std::map<std::string, OLRemoteConfigABReportStrategyItem>& reportStrategyDic() const { return items_; }

 private:
  OLRemoteConfigABReportStrategyItem* validItem(const std::string& reportId);
  static void save(const OLRemoteConfigABReportStrategyItem& item, double identifier, double lastSuccessTime);

  std::map<std::string, OLRemoteConfigABReportStrategyItem> items_;
};

}  // namespace olcommon
