#include "OLAnalytics/Core/internal/EventWindow.h"

#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "platform/device/Device.h"
#include "OLCommon/LibraryContext.h"

namespace olanalytics::internal {
namespace {

constexpr const char* kWindowStartKey = "olSeparatedTime";
constexpr const char* kWindowCountKey = "olPeriodEvtCount";

double nowSeconds() { return olcommon::LibraryContext::current().device().clock().secondsSince1970(); }

}  // namespace

std::int64_t EventWindow::storedCount() {
  if (!count_) {
    std::optional<nlohmann::json> stored = olcommon::OLConfigureCache::objectWithKey(kWindowCountKey);
    count_ = stored && stored->is_number() ? stored->get<std::int64_t>() : 0;
  }
  return *count_;
}

bool EventWindow::admit() {
  const std::int64_t limit = MetrovaApp::checkScenario(1) ? kScenarioLimit : kLimit;
  std::optional<nlohmann::json> start = olcommon::OLConfigureCache::objectWithKey(kWindowStartKey);
  if (!start || !start->is_number()) {
    count_ = storedCount() + 1;
    unsaved_ = true;
    olcommon::OLConfigureCache::setObject(nowSeconds(), kWindowStartKey);
    return true;
  }
  if (olcommon::OLUtils::durationNowWith1970TimeInterval(start->get<double>()) > kWindowSeconds) {
    count_ = 0;
    unsaved_ = true;
    olcommon::OLConfigureCache::setObject(nowSeconds(), kWindowStartKey);
  }
  const std::int64_t count = storedCount() + 1;
  if (count > limit) {
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn19", limit);
    return false;
  }
  count_ = count;
  unsaved_ = true;
  return true;
}

void EventWindow::save() {
  if (!unsaved_ || !count_) return;
  olcommon::OLConfigureCache::setObject(*count_, kWindowCountKey);
  unsaved_ = false;
}

}  // namespace olanalytics::internal
