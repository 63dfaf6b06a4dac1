/*
 * Turns the imprint's texts and the cached experiment number into one policy type and two send
 * intervals, and passes commit questions to the policy object of that type. A choice has two
 * steps: curReportPolicyType reads and normalises, then changeCurReportPolicy swaps the object if
 * its type differs. The imprint observer repeats both steps on the work queue and then tells the
 * delegate. mutex_ guards the policy and the delegate, while the type and the intervals are
 * atomics read without it. A manager must be owned by a shared_ptr before it registers for imprint
 * keys.
 */
#include "OLAnalytics/OLComReportPolicy/OLComReportPolicyManager.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLAnalytics/internal/CoreSeams.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLTimerManager.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/dispatch/Queue.h"

namespace olanalytics {
namespace {

constexpr const char* kExperimentPolicyKey = "olExperimentRPT";
constexpr const char* kWatchedKeys[] = {"defcon", "integrated_test", "client_test", "report_policy"};

// The cached experiment's policy number, when one is cached.
std::optional<std::int64_t> experimentPolicy() {
  std::optional<nlohmann::json> cached = olcommon::OLConfigureCache::objectWithKey(kExperimentPolicyKey);
  if (!cached || !cached->is_number()) return std::nullopt;
  // A cached 8.9 counts as 8, since the cast drops the fraction.
  return cached->is_number_float() ? static_cast<std::int64_t>(cached->get<double>()) : cached->get<std::int64_t>();
}

// The interval the server set: "test_report_interval" under experiment 6 (integration test off),
// else "report_interval"; nothing when the chosen one is empty.
std::optional<double> servedInterval() {
  // An empty optional never equals 6, so having no cached experiment skips this branch.
  if (!internal::integratedTestOn() && experimentPolicy() == kReportPolicyInterval) {
    std::optional<std::string> test = olcommon::imprintProperty("test_report_interval");
    // An empty test interval falls through to "report_interval" below.
    if (test && olcommon::OLUtils::notEmptyString(*test)) return internal::doubleValue(*test);
  }
  std::optional<std::string> interval = olcommon::imprintProperty("report_interval");
  if (!interval || olcommon::OLUtils::isEmptyString(*interval)) return std::nullopt;
  return internal::doubleValue(*interval);
}

// Both bounds are inclusive, and a value outside them is replaced, not clamped: 100000 against 90
// to 86400 with fallback 90 gives 90, not 86400.
double within(std::optional<double> value, double lowest, double highest, double fallback) {
  return value && *value >= lowest && *value <= highest ? *value : fallback;
}

std::int32_t normalised(std::int64_t type) {
  // As unsigned, a negative number becomes huge, so this one test refuses both ends: -1 and 12
  // both give batch.
  if (static_cast<std::uint64_t>(type) > static_cast<std::uint64_t>(kReportPolicyRealTime)) return kReportPolicyBatch;
  switch (type) {
    case kReportPolicyBatch:
    case kReportPolicyInterval:
    case kReportPolicySmart:
    case kReportPolicyDefcon:
    case kReportPolicyRealTime:
      return static_cast<std::int32_t>(type);
    case kReportPolicyRealTimeForIntegration:
      // Text that is no number also arrives here as 0, so a report policy of "six" ends as batch
      // while the integration test is off.
      return internal::integratedTestOn() ? kReportPolicyRealTimeForIntegration : kReportPolicyBatch;
    default:
      return kReportPolicyBatch;
  }
}

}  // namespace

OLComReportPolicyManager::OLComReportPolicyManager()
    : workQueue_(olcommon::OLWorkDispatch::getWorkQueue()),
      timers_(olcommon::OLTimerManager::sharedInstance().weak_from_this()) {}

std::shared_ptr<OLComReportPolicyManager> OLComReportPolicyManager::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  // Nothing called in this block may ask for sharedInstance, because call_once would then wait on
  // itself. Registration comes last, so that a callback from the imprint finds the policy and both
  // intervals already set.
  std::call_once(layer.policyManagerOnce, [&] {
    auto manager = std::make_shared<OLComReportPolicyManager>();
    manager->changeCurReportPolicy(manager->curReportPolicyType());
    manager->calculateLogSendInterval();
    manager->calculateRealTimeSendInterval();
    manager->registerImprintValues();
    layer.policyManager = std::move(manager);
  });
  return layer.policyManager;
}

std::int32_t OLComReportPolicyManager::curReportPolicyType() {
  // Stays -1 when no source below has a value, which normalised turns into batch.
  std::int64_t type = -1;
  const std::optional<std::string> defcon = olcommon::imprintProperty("defcon");
  const std::int64_t level = defcon ? internal::integerValue(*defcon) : 0;
  // Only levels 1 to 3 count; "4", or "high" read as 0, leaves the choice to the next source.
  if (level >= 1 && level <= 3) {
    type = kReportPolicyDefcon;
  } else if (internal::integratedTestOn()) {
    type = kReportPolicyRealTimeForIntegration;
  } else if (std::optional<std::int64_t> experiment = experimentPolicy()) {
    // The experiment wins even when its number is no policy: 7 gives batch, and "report_policy" is
    // not consulted.
    type = *experiment;
  } else if (std::optional<std::string> policy = olcommon::imprintProperty("report_policy")) {
    type = internal::integerValue(*policy);
  }
  curReportPolicyType_ = normalised(type);
  return curReportPolicyType_;
}

void OLComReportPolicyManager::setCurReportPolicyType(std::int32_t type) { changeCurReportPolicy(normalised(type)); }

void OLComReportPolicyManager::changeCurReportPolicy(std::int32_t type) {
  curReportPolicyType_ = type;
  // Locals go in reverse order, so this one must be declared before the lock. Otherwise the old
  // policy's destructor would run with mutex_ held.
  std::shared_ptr<OLComReportPolicy> replaced;  // goes, with its timer, after the lock
  std::lock_guard lock(mutex_);
  if (curReportPolicy_ && curReportPolicy_->reportPolicyType() == type) return;
  // makePolicy runs under the lock, so a policy's constructor must not call delegate() or
  // curReportPolicy(), which take the same non-recursive mutex.
  replaced = std::exchange(curReportPolicy_, makePolicy(type));
  curReportPolicy_->setDelegate(delegate_);
}

bool OLComReportPolicyManager::forceChangeReportPolicy(std::int32_t type) {
  changeCurReportPolicy(type);
  return true;
}

// The manager owns its policy, so a policy gets only a weak pointer back; a strong one would form
// a cycle and keep both alive.
std::shared_ptr<OLComReportPolicy> OLComReportPolicyManager::makePolicy(std::int32_t type) {
  switch (type) {
    case kReportPolicyRealTimeForIntegration:
      return std::make_shared<OLComReportPolicyForRealTimeForIntegration>();
    case kReportPolicyInterval:
      return std::make_shared<OLComReportPolicyForInterval>(weak_from_this());
    case kReportPolicySmart:
      return std::make_shared<OLComReportPolicyForSmart>();
    case kReportPolicyDefcon:
      return std::make_shared<OLComReportPolicyForDefcon>();
    case kReportPolicyRealTime:
      return std::make_shared<OLComReportPolicyForRealTime>(weak_from_this(), timers_, workQueue_);
    default:
      return std::make_shared<OLComReportPolicyForBatch>();
  }
}

double OLComReportPolicyManager::calculateLogSendInterval() {
  // A served 3600 is kept and 30 becomes 90; exactly 90 fits this range and the real-time one.
  logSendInterval_ = within(servedInterval(), 90, 86400, kDefaultLogSendInterval);
  return logSendInterval_;
}

double OLComReportPolicyManager::calculateRealTimeSendInterval() {
  realTimeSendInterval_ = within(servedInterval(), 3, 90, kDefaultRealTimeSendInterval);
  return realTimeSendInterval_;
}

void OLComReportPolicyManager::registerImprintValues() {
  for (const char* key : kWatchedKeys) registerImprintValue(key);
}

void OLComReportPolicyManager::registerImprintValue(const std::string& key) {
  // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the manager.
  olcommon::OLImprintObserverManager::sharedInstance().registerImprintKey(key, shared_from_this());
}

void OLComReportPolicyManager::imprintObserveValueForImprintKey(const std::string&, const std::optional<std::string>&,
                                                                const std::optional<std::string>&) {
  auto choose = [](OLComReportPolicyManager& manager) {
    const std::int32_t type = manager.curReportPolicyType();
    manager.changeCurReportPolicy(type);
    // delegate() returns a copy and releases the lock first, so the delegate may call the manager
    // from its callback. It is told even when the type stays the same.
    if (std::shared_ptr<OLComReportPolicyDelegate> d = manager.delegate()) d->reportPolicyDidChange(type);
  };
  std::shared_ptr<dispatch::Queue> queue = workQueue_.lock();
  if (!queue) return;
  if (queue->isCurrent()) return choose(*this);
  queue->async([weak = weak_from_this(), choose] {
    if (std::shared_ptr<OLComReportPolicyManager> manager = weak.lock()) choose(*manager);
  });
}

void OLComReportPolicyManager::startCommitJobWithHandler(const OLComCommitJobHandler& handler, const std::any& context) {
  if (!handler) return;
  // Capturing by reference relies on onWorkQueue waiting for the work. A policy that answers later
  // must keep its own copies of the handler and the context.
  onWorkQueue([weak = weak_from_this(), &handler, &context] {
    if (std::shared_ptr<OLComReportPolicyManager> manager = weak.lock()) manager->doStartCommitJobWithHandler(handler, context);
  });
}

void OLComReportPolicyManager::doStartCommitJobWithHandler(const OLComCommitJobHandler& handler, const std::any& context) {
  if (std::shared_ptr<OLComReportPolicy> policy = curReportPolicy()) policy->shouldCommitJobWithHandle(handler, context);
}

bool OLComReportPolicyManager::shoudleSetupReportDataWithContext(const std::any& context) {
  std::shared_ptr<OLComReportPolicy> policy = curReportPolicy();
  // Runs on the caller's thread, without the hop to the work queue that startCommitJobWithHandler
  // makes; with no policy the answer is false.
  return policy && policy->doShouldCommitJobwithContext(context);
}

void OLComReportPolicyManager::onWorkQueue(const std::function<void()>& work) {
  std::shared_ptr<dispatch::Queue> queue = workQueue_.lock();
  // Once the queue is gone the work is dropped, so a commit handler then gets no answer.
  if (!queue) return;
  queue->sync(work);
}

std::shared_ptr<OLComReportPolicyDelegate> OLComReportPolicyManager::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void OLComReportPolicyManager::setDelegate(std::shared_ptr<OLComReportPolicyDelegate> delegate) {
  // Storing the delegate and passing it on under one lock keeps a concurrent policy change from
  // leaving the new policy with the old delegate.
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  if (curReportPolicy_) curReportPolicy_->setDelegate(delegate_);
}

std::shared_ptr<OLComReportPolicy> OLComReportPolicyManager::curReportPolicy() const {
  std::lock_guard lock(mutex_);
  return curReportPolicy_;
}

void OLComReportPolicyManager::setCurReportPolicy(std::shared_ptr<OLComReportPolicy> policy) {
  std::lock_guard lock(mutex_);
  curReportPolicy_ = std::move(policy);
}

}  // namespace olanalytics
