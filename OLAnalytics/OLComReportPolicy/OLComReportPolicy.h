#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyDelegate.h"

namespace dispatch {
class Queue;
}
namespace olcommon {
class OLTimerManager;
}

namespace olanalytics {

class OLComReportPolicyManager;

// The answer to a commit question: whether to commit, the deciding policy's type and the context
// as it was asked.
using OLComCommitJobHandler = std::function<void(bool commit, std::int32_t policyType, const std::any& context)>;

// When the analytics component may send what it collected. The base answers yes to everything;
// each subclass decides by the time since the last post (OLHelper::elapsedTimeFromPost, -1 when
// there was none) and the application's state, and then asks the delegate's conditions
// (finalConditionWithReportPolicy). Policies decide on the work queue.
class OLComReportPolicy {
 public:
  explicit OLComReportPolicy(std::int32_t type) : reportPolicyType_(type) {}
  virtual ~OLComReportPolicy() = default;
  OLComReportPolicy(const OLComReportPolicy&) = delete;
  OLComReportPolicy& operator=(const OLComReportPolicy&) = delete;

  // Tells the delegate before, answers `handler` with doShouldCommitJobwithContext, tells the
  // delegate after. Nothing for an empty handler.
  virtual void shouldCommitJobWithHandle(const OLComCommitJobHandler& handler, const std::any& context);
  // The decision now: yes for the base, without the delegate's conditions; the subclasses' pass
  // through finalConditionWithReportPolicy.
  virtual bool doShouldCommitJobwithContext(const std::any& context);

  void willShouldCommitJobForDelegateWithContext(const std::any& context);
  void didShouldCommitJobForDelegateWithContext(const std::any& context);
  bool addtionalConditionFromDelegateWithContext(const std::any& context);
  bool orConditionFromDelegateWithContext(const std::any& context);
  // (flag and the delegate's additional condition) or the delegate's or-condition.
  bool finalConditionWithReportPolicy(bool flag, const std::any& context);

  std::int32_t reportPolicyType() const { return reportPolicyType_; }
  void setReportPolicyType(std::int32_t type) { reportPolicyType_ = type; }
  std::shared_ptr<OLComReportPolicyDelegate> delegate() const;
  // Held weakly.
  void setDelegate(const std::shared_ptr<OLComReportPolicyDelegate>& delegate);

 protected:
  // The will-notice, `handler` with `commit`, the did-notice.
  void answer(const OLComCommitJobHandler& handler, bool commit, const std::any& context);

 private:
  std::atomic<std::int32_t> reportPolicyType_;
  mutable std::mutex delegateMutex_;
  std::weak_ptr<OLComReportPolicyDelegate> delegate_;  // guarded by delegateMutex_
};

// Type 0, while the integration test is on: more than 15 s since the last post, or none yet.
class OLComReportPolicyForRealTimeForIntegration final : public OLComReportPolicy {
 public:
  OLComReportPolicyForRealTimeForIntegration() : OLComReportPolicy(kReportPolicyRealTimeForIntegration) {}
  bool doShouldCommitJobwithContext(const std::any& context) override;
};

// Type 1 and every unknown type: whenever the delegate's conditions hold.
class OLComReportPolicyForBatch final : public OLComReportPolicy {
 public:
  OLComReportPolicyForBatch() : OLComReportPolicy(kReportPolicyBatch) {}
  bool doShouldCommitJobwithContext(const std::any& context) override;
};

// Type 6: no post yet, more than the log send interval since the last one, or the engine's job 0
// while the application is in the background. Recomputes the interval when the server changed it.
class OLComReportPolicyForInterval final : public OLComReportPolicy {
 public:
  explicit OLComReportPolicyForInterval(std::weak_ptr<OLComReportPolicyManager> manager)
      : OLComReportPolicy(kReportPolicyInterval), manager_(std::move(manager)) {}
  bool doShouldCommitJobwithContext(const std::any& context) override;

 private:
  const std::weak_ptr<OLComReportPolicyManager> manager_;
};

// Type 8: in the background, no post yet, or more than 26 hours since the last.
class OLComReportPolicyForSmart final : public OLComReportPolicy {
 public:
  OLComReportPolicyForSmart() : OLComReportPolicy(kReportPolicySmart) {}
  bool doShouldCommitJobwithContext(const std::any& context) override;
};

// Type 10, chosen by a defence level of 1 to 3: 4, 8 or 24 hours after the last post (or the
// session-start post the context names), at once when there was none.
class OLComReportPolicyForDefcon final : public OLComReportPolicy {
 public:
  OLComReportPolicyForDefcon() : OLComReportPolicy(kReportPolicyDefcon) {}
  bool doShouldCommitJobwithContext(const std::any& context) override;
};

// Type 11: one commit per real-time interval. A question starts the one-shot timer
// "KOLRealTimerForBegonia" on the work queue and is answered when it fires; questions while it
// runs are answered no at once. The engine's job 0 in the background is answered yes at once.
// Destroying the policy cancels its timer.
class OLComReportPolicyForRealTime final : public OLComReportPolicy,
                                           public std::enable_shared_from_this<OLComReportPolicyForRealTime> {
 public:
  static constexpr const char* kTimerName = "KOLRealTimerForBegonia";

  OLComReportPolicyForRealTime(std::weak_ptr<OLComReportPolicyManager> manager,
                               std::weak_ptr<olcommon::OLTimerManager> timers, std::weak_ptr<dispatch::Queue> workQueue);
  ~OLComReportPolicyForRealTime() override;
  void shouldCommitJobWithHandle(const OLComCommitJobHandler& handler, const std::any& context) override;
  bool doShouldCommitJobwithContext(const std::any& context) override;
  // 3 to 90 seconds are kept; anything else is 15.
  static double verifyTimeInterval(double interval);

 private:
  bool timerRunning() const;
  // The manager's real-time interval, recomputed first when the server changed it.
  double currentInterval();

  const std::weak_ptr<OLComReportPolicyManager> manager_;
  const std::weak_ptr<olcommon::OLTimerManager> timers_;
  const std::weak_ptr<dispatch::Queue> workQueue_;
};

}  // namespace olanalytics
