#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "OLAnalytics/OLComReportPolicy/OLComReportPolicy.h"
#include "OLCommon/package/OLImprintObserverManager.h"

namespace dispatch {
class Queue;
}

namespace olanalytics {

// Chooses the report policy from the server's imprint ("defcon", the integration test,
// "report_policy") or a cached experiment ("olExperimentRPT"), keeps the two send intervals, and
// answers the engine's commit questions through the current policy. It watches the imprint keys
// "defcon", "integrated_test", "client_test" and "report_policy" and chooses again, on the work
// queue, whenever an answer's imprint carries one of them.
//
// Imprint values that are not numbers, negative or huge choose the batch policy and the default
// intervals. Any thread: decisions run on the work queue (a caller elsewhere waits for the start
// of its decision there).
class OLComReportPolicyManager final : public olcommon::OLImprintObserver,
                                       public std::enable_shared_from_this<OLComReportPolicyManager> {
 public:
  static constexpr double kDefaultLogSendInterval = 90;
  static constexpr double kDefaultRealTimeSendInterval = 15;

  // The work queue and the timers of the current library, held weakly; nothing chosen yet.
  OLComReportPolicyManager();

  // Made once per library: the type and its policy, both intervals, then the imprint
  // registrations.
  static std::shared_ptr<OLComReportPolicyManager> sharedInstance();

  // The type the imprint and the cache choose now, normalised; kept as the current type.
  std::int32_t curReportPolicyType();
  // Normalises `type`, keeps it and changes the policy.
  void setCurReportPolicyType(std::int32_t type);
  // Keeps `type` as given; a policy of another type (or none) is replaced by a new one for it,
  // with the manager's delegate. A policy of the same type stays, its timer with it.
  void changeCurReportPolicy(std::int32_t type);
  // changeCurReportPolicy without normalising; true.
  bool forceChangeReportPolicy(std::int32_t type);
  // "test_report_interval" under experiment 6 without the integration test, else
  // "report_interval": 90 to 86,400 s kept, else 90. Kept as logSendInterval.
  double calculateLogSendInterval();
  // The same source: 3 to 90 s kept, else 15. Kept as realTimeSendInterval.
  double calculateRealTimeSendInterval();
  void registerImprintValues();
  void registerImprintValue(const std::string& key);

  // Chooses again, on the work queue (later, holding the manager weakly, when called elsewhere),
  // and tells the delegate the type in force. The key and values are not looked at.
  void imprintObserveValueForImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                                        const std::optional<std::string>& oldValue) override;

  // The current policy's answer to `handler`, started on the work queue: at once when called
  // there, else synchronously there. Nothing for an empty handler.
  void startCommitJobWithHandler(const OLComCommitJobHandler& handler, const std::any& context);
  void doStartCommitJobWithHandler(const OLComCommitJobHandler& handler, const std::any& context);
  // The current policy's decision now (the core's idle work asks it).
  bool shoudleSetupReportDataWithContext(const std::any& context);

  std::shared_ptr<OLComReportPolicyDelegate> delegate() const;
  // Held strongly, and given to the current policy.
  void setDelegate(std::shared_ptr<OLComReportPolicyDelegate> delegate);
  std::shared_ptr<OLComReportPolicy> curReportPolicy() const;
  void setCurReportPolicy(std::shared_ptr<OLComReportPolicy> policy);
  double logSendInterval() const { return logSendInterval_; }
  void setLogSendInterval(double seconds) { logSendInterval_ = seconds; }
  double realTimeSendInterval() const { return realTimeSendInterval_; }
  void setRealTimeSendInterval(double seconds) { realTimeSendInterval_ = seconds; }

 private:
  // The new policy object of a type.
  std::shared_ptr<OLComReportPolicy> makePolicy(std::int32_t type);
  // Runs `work` on the work queue now when called there, else waits for it there.
  void onWorkQueue(const std::function<void()>& work);

  const std::weak_ptr<dispatch::Queue> workQueue_;
  const std::weak_ptr<olcommon::OLTimerManager> timers_;
  std::atomic<std::int32_t> curReportPolicyType_ = kReportPolicyBatch;
  std::atomic<double> logSendInterval_ = kDefaultLogSendInterval;
  std::atomic<double> realTimeSendInterval_ = kDefaultRealTimeSendInterval;
  mutable std::mutex mutex_;
  std::shared_ptr<OLComReportPolicyDelegate> delegate_;  // guarded by mutex_
  std::shared_ptr<OLComReportPolicy> curReportPolicy_;   // guarded by mutex_
};

}  // namespace olanalytics
