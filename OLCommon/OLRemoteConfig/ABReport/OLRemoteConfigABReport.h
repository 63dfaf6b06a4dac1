#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReportStrategy.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigModel.h"

namespace dispatch {
class Queue;
}

namespace olcommon {

// Reports each exposure of an A/B experiment value to "/ablog": at most once per report interval
// for one report id and never while its report is in flight. A failed report is stored and sent
// again, with the other stored failures in one request, when the next reporter is made.
// Its serial queue "OLRemoteConfigABReportQueue" also carries the remote configuration's
// imprint-driven fetches and class-level activations. The strategy lives on that queue.
class OLRemoteConfigABReport {
 public:
  static constexpr const char* kQueueLabel = "OLRemoteConfigABReportQueue";

  static const std::shared_ptr<dispatch::Queue>& getReportQueue();
  // Made once per library; making it posts the resend of stored failures.
  static OLRemoteConfigABReport& shareInstance();
  // Hops to the report queue for an A/B entry; ignores anything else.
  static void reportConfigModel(const std::optional<OLRemoteConfigModel>& model, double identifier);
  // "<identifier truncated>_<key>".
  static std::string reportIdOf(double identifier, const std::string& key);

  OLRemoteConfigABReport();
  OLRemoteConfigABReport(const OLRemoteConfigABReport&) = delete;
  OLRemoteConfigABReport& operator=(const OLRemoteConfigABReport&) = delete;

  // On the report queue.
  void processConfigModel(const OLRemoteConfigModel& model, double identifier);
  void postFailedABRemoteConfig();

  const OLRemoteConfigABReportStrategy& reportStrategy() const { return reportStrategy_; }

 private:
  OLRemoteConfigABReportStrategy reportStrategy_;
};

}  // namespace olcommon
