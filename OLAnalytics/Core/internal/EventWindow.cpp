/*
 * Admits or refuses events against a limit per time window. The window's start is read from the
 * settings cache on each call and written when a window opens, while the count is loaded once,
 * kept in memory and written only by a separate save that the caller has to make.
 */
#include "OLAnalytics/Core/internal/EventWindow.h"

#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/LibraryContext.h"
#include "platform/device/Device.h"

namespace olanalytics::internal {
namespace {

constexpr const char* kWindowStartKey = "olSeparatedTime";
constexpr const char* kWindowCountKey = "olPeriodEvtCount";

double nowSeconds() { return olcommon::LibraryContext::current().device().clock().secondsSince1970(); }

}  // namespace

std::int64_t EventWindow::storedCount() {
  // The cache is read only once; a missing value or one that is no number counts as 0.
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
    // With no start on record, the event is counted on top of any stored count and admitted, and
    // the window opens now.
    counted(storedCount() + 1);
    olcommon::OLConfigureCache::setObject(nowSeconds(), kWindowStartKey);
    return true;
  }
  // Exactly 28800 seconds still belongs to the old window. Past that the count drops to 0 and this
  // event becomes number 1 of the new one.
  if (olcommon::OLUtils::durationNowWith1970TimeInterval(start->get<double>()) > kWindowSeconds) {
    counted(0);
    olcommon::OLConfigureCache::setObject(nowSeconds(), kWindowStartKey);
  }
  const std::int64_t count = storedCount() + 1;
  // With a limit of 5000, event 5000 passes and 5001 is refused. A refusal is not counted, so the
  // count rests at the limit.
  if (count > limit) {
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn19", limit);
    return false;
  }
  counted(count);
  return true;
}

void EventWindow::counted(std::int64_t count) {
  count_ = count;
  ++unsaved_;
}

void EventWindow::save(bool now) {
  if (!count_ || unsaved_ == 0 || (!now && unsaved_ < kCountsPerSave)) return;
  olcommon::OLConfigureCache::setObject(*count_, kWindowCountKey);
  unsaved_ = 0;
}

}  // namespace olanalytics::internal
