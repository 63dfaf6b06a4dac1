/*
 * Decides whether collected analytics may be sent now, by the time since the last post, the
 * application's state and the defence level, and hands the answer to a callback. A question enters
 * at shouldCommitJobWithHandle; in the base it goes to doShouldCommitJobwithContext and then to
 * answer, which puts the callback between two delegate notices. The real-time policy instead
 * starts a named one-shot timer and answers when it fires. The interval and real-time policies
 * share a flag in the settings cache that tells them to recompute their interval before using it.
 */
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicy.h"

#include <nlohmann/json.hpp>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyManager.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLTimerManager.h"

namespace olanalytics {
namespace {

constexpr const char* kIntervalChangeKey = "report_interval_change";
constexpr double kIntegrationQuiet = 15;
constexpr double kSmartQuiet = 93600;  // 26 hours

double secondsSincePost() { return olcommon::OLHelper::elapsedTimeFromPost(); }

bool inBackground() { return MetrovaSession::sharedInstance().appInBackGround(); }

// The engine's job 0 (a session's start or end) while the application is in the background.
bool backgroundJobZero(const std::any& context) {
  // The pointer form of any_cast gives null for an empty context or one of another type instead of
  // throwing. The number must be held as JSON: a plain int 0 does not match.
  const auto* value = std::any_cast<nlohmann::json>(&context);
  return value && value->is_number() && value->get<double>() == 0 && inBackground();
}

// Whether the server changed the report interval since it was last computed; the flag is then
// cleared.
bool takeIntervalChange() {
  const std::optional<nlohmann::json> changed = olcommon::OLConfigureCache::objectWithKey(kIntervalChangeKey);
  if (!changed || !(changed->is_boolean() || changed->is_number()) || !changed->get<bool>()) return false;
  // One change by the server leads to one recomputation, not one for every question asked
  // afterwards.
  olcommon::OLConfigureCache::setObject(false, kIntervalChangeKey);
  return true;
}

}  // namespace

void OLComReportPolicy::shouldCommitJobWithHandle(const OLComCommitJobHandler& handler, const std::any& context) {
  if (!handler) return;
  // The decision is worked out as an argument, so it and the delegate's conditions are settled
  // before the will-notice goes out.
  answer(handler, doShouldCommitJobwithContext(context), context);
}

bool OLComReportPolicy::doShouldCommitJobwithContext(const std::any&) { return true; }

void OLComReportPolicy::answer(const OLComCommitJobHandler& handler, bool commit, const std::any& context) {
  willShouldCommitJobForDelegateWithContext(context);
  handler(commit, reportPolicyType(), context);
  didShouldCommitJobForDelegateWithContext(context);
}

void OLComReportPolicy::willShouldCommitJobForDelegateWithContext(const std::any& context) {
  // The strong pointer keeps the delegate alive through the call. delegate() has released its lock
  // by then, so a delegate that calls setDelegate from the notice does not deadlock.
  if (std::shared_ptr<OLComReportPolicyDelegate> d = delegate()) {
    d->willShouldCommitJobWithReportPolicyType(reportPolicyType(), context);
  }
}

void OLComReportPolicy::didShouldCommitJobForDelegateWithContext(const std::any& context) {
  if (std::shared_ptr<OLComReportPolicyDelegate> d = delegate()) {
    d->didShouldCommitJobWithReportPolicyType(reportPolicyType(), context);
  }
}

bool OLComReportPolicy::addtionalConditionFromDelegateWithContext(const std::any& context) {
  std::shared_ptr<OLComReportPolicyDelegate> d = delegate();
  // True without a delegate, while the or-condition is false without one, so a policy with no
  // delegate decides by its own flag alone.
  return !d || d->additionalConditionFromDelegateWithReportPolicyType(reportPolicyType(), context);
}

bool OLComReportPolicy::orConditionFromDelegateWithContext(const std::any& context) {
  std::shared_ptr<OLComReportPolicyDelegate> d = delegate();
  return d && d->orConditionFromDelegateWithReportPolicyType(reportPolicyType(), context);
}

bool OLComReportPolicy::finalConditionWithReportPolicy(bool flag, const std::any& context) {
  // The delegate can veto a yes and can force a yes from a no. With flag false the additional
  // condition is not asked; when the first half holds the or-condition is not, so a delegate can't
  // count on either call.
  return (flag && addtionalConditionFromDelegateWithContext(context)) || orConditionFromDelegateWithContext(context);
}

std::shared_ptr<OLComReportPolicyDelegate> OLComReportPolicy::delegate() const {
  std::lock_guard lock(delegateMutex_);
  return delegate_.lock();
}

void OLComReportPolicy::setDelegate(const std::shared_ptr<OLComReportPolicyDelegate>& delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = delegate;
}

bool OLComReportPolicyForRealTimeForIntegration::doShouldCommitJobwithContext(const std::any& context) {
  const double x = secondsSincePost();
  // A negative time means no post yet and passes at once. Exactly 15 s is still too soon, 15.1 s
  // is not.
  return finalConditionWithReportPolicy(x > kIntegrationQuiet || x < 0, context);
}

bool OLComReportPolicyForBatch::doShouldCommitJobwithContext(const std::any& context) {
  return finalConditionWithReportPolicy(true, context);
}

bool OLComReportPolicyForInterval::doShouldCommitJobwithContext(const std::any& context) {
  std::shared_ptr<OLComReportPolicyManager> manager = manager_.lock();
  // Recomputed before it is read, so a changed interval already governs this question.
  if (takeIntervalChange() && manager) manager->calculateLogSendInterval();
  const double interval = manager ? manager->logSendInterval() : OLComReportPolicyManager::kDefaultLogSendInterval;
  const double x = secondsSincePost();
  return finalConditionWithReportPolicy(x < 0 || x > interval || backgroundJobZero(context), context);
}

bool OLComReportPolicyForSmart::doShouldCommitJobwithContext(const std::any& context) {
  const double x = secondsSincePost();
  // Being in the background is enough by itself. In the foreground a post 25 hours old still waits
  // and one 27 hours old does not.
  return finalConditionWithReportPolicy(inBackground() || x > kSmartQuiet || x < 0, context);
}

bool OLComReportPolicyForDefcon::doShouldCommitJobwithContext(const std::any& context) {
  const auto* value = std::any_cast<nlohmann::json>(&context);
  // The key is looked for first, because reading a missing key from a const JSON object is
  // undefined.
  const double a = value && value->is_object() && value->contains(kDefconLastPostKey)
                       ? olcommon::OLHelper::elapsedTimeFromLastPost((*value)[kDefconLastPostKey])
                       : secondsSincePost();
  // Stays true when there was no post, whose time is negative, and for levels other than 1 to 3.
  bool flag = true;
  if (a > 0) {
    // A higher level waits longer. The bound itself counts as reached: at level 2 a post 28799 s
    // old gives no and one 28800 s old gives yes.
    switch (internal::defconLevel()) {
      case 3: flag = a >= 86400; break;
      case 2: flag = a >= 28800; break;
      case 1: flag = a >= 14400; break;
      default: break;
    }
  }
  return finalConditionWithReportPolicy(flag, context);
}

OLComReportPolicyForRealTime::OLComReportPolicyForRealTime(std::weak_ptr<OLComReportPolicyManager> manager,
                                                           std::weak_ptr<olcommon::OLTimerManager> timers,
                                                           std::weak_ptr<dispatch::Queue> workQueue)
    : OLComReportPolicy(kReportPolicyRealTime),
      manager_(std::move(manager)),
      timers_(std::move(timers)),
      workQueue_(std::move(workQueue)) {}

OLComReportPolicyForRealTime::~OLComReportPolicyForRealTime() {
  // The timer manager knows the timer by name. Left running, it would make another policy on the
  // same timer manager answer no until it fired.
  if (std::shared_ptr<olcommon::OLTimerManager> timers = timers_.lock()) timers->cancelTimerWithName(kTimerName);
}

double OLComReportPolicyForRealTime::verifyTimeInterval(double interval) {
  // A value out of range is replaced by the default, not moved to the nearest bound: 2 and 120
  // both give 15, while 90 stays 90. A NaN fails the comparisons and gives the default too.
  return interval >= 3 && interval <= 90 ? interval : OLComReportPolicyManager::kDefaultRealTimeSendInterval;
}

bool OLComReportPolicyForRealTime::timerRunning() const {
  std::shared_ptr<olcommon::OLTimerManager> timers = timers_.lock();
  return timers && timers->existTimer(kTimerName);
}

double OLComReportPolicyForRealTime::currentInterval() {
  std::shared_ptr<OLComReportPolicyManager> manager = manager_.lock();
  if (takeIntervalChange() && manager) manager->calculateRealTimeSendInterval();
  return verifyTimeInterval(manager ? manager->realTimeSendInterval()
                                    : OLComReportPolicyManager::kDefaultRealTimeSendInterval);
}

bool OLComReportPolicyForRealTime::doShouldCommitJobwithContext(const std::any& context) {
  if (backgroundJobZero(context)) return finalConditionWithReportPolicy(true, context);
  // An earlier question is waiting on the timer, so the answer is no without asking the delegate,
  // and its or-condition can't overrule it here.
  if (timerRunning()) return false;
  return finalConditionWithReportPolicy(currentInterval() <= secondsSincePost(), context);
}

void OLComReportPolicyForRealTime::shouldCommitJobWithHandle(const OLComCommitJobHandler& handler,
                                                             const std::any& context) {
  if (!handler) return;
  // Comes before the timer check, so this job is answered yes even while an earlier question is
  // waiting.
  if (backgroundJobZero(context)) return answer(handler, true, context);
  if (timerRunning()) return answer(handler, false, context);
  // Goes out now, while the matching did-notice follows after the timer has fired and the handler
  // has run.
  willShouldCommitJobForDelegateWithContext(context);
  std::shared_ptr<olcommon::OLTimerManager> timers = timers_.lock();
  if (!timers) return;
  const double interval = currentInterval();
  // The handler and context are copied because they must outlive this call. The policy is captured
  // weakly so that a pending timer does not keep it alive. weak_from_this needs a shared_ptr to
  // own the policy; otherwise the callback finds nothing and returns.
  timers->scheduledDispatchTimerWithName(kTimerName, interval, workQueue_.lock(), false,
                                         [weak = weak_from_this(), handler, context] {
                                           std::shared_ptr<OLComReportPolicyForRealTime> policy = weak.lock();
                                           if (!policy) return;
                                           // The wait stands in for the time condition, so the
                                           // flag is true, and the delegate's conditions are asked
                                           // at this moment, not when the question came in.
                                           handler(policy->finalConditionWithReportPolicy(true, context),
                                                   policy->reportPolicyType(), context);
                                           policy->didShouldCommitJobForDelegateWithContext(context);
                                         });
}

}  // namespace olanalytics
