/*
 * Measures how long pages are shown and passes the finished ones to the session's row. Named and
 * automatic pages run side by side, each with a map of open pages by start time and a list of
 * closed ones. A begin fills the map, an end moves the page to the list, and the list is handed
 * over when it is long enough or when the session takes what is left. Open automatic pages must be
 * closed before that last step, as it takes only closed pages.
 */
#include "OLAnalytics/Core/internal/PageViews.h"

#include <cstdlib>

#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Models/OLANTerminate.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLUtils.h"

namespace olanalytics::internal {
namespace {

constexpr std::size_t kMostOpenAutoPagesClosedTogether = 49;
constexpr double kSystemClosingEveryAutoPage = 13.0;

std::uint64_t nowMilliseconds() { return olcommon::OLUtils::UTCIntervalMS(); }

// The page shown now is no longer shown once it ends.
void clearShownPage(const std::string& name) {
  MetrovaApp& app = MetrovaApp::sharedInstance();
  // Only the page that is still shown is cleared: if A begins, then B, the end of A leaves B in
  // place.
  if (app.pageView() == name) app.setPageView("");
}

}  // namespace

void PageViews::workEvent(std::int32_t type, const std::any& object) {
  // This type carries a JSON entry and the others a string, so it is split off first. The pointer
  // form of the cast gives null for an object of another type, and such an event is ignored.
  if (type == kTypePageWithDuration) {
    if (const auto* entry = std::any_cast<nlohmann::json>(&object)) pageWithDuration(*entry);
    return;
  }
  const auto* name = std::any_cast<std::string>(&object);
  if (!name) return;
  switch (type) {
    case kTypePageBegin:
      pageBegin(*name);
      break;
    case kTypePageEnd:
      pageEnd(*name);
      break;
    case kTypeAutoPageBegin:
      autoPageBegin(*name);
      break;
    case kTypeAutoPageEnd:
      autoPageEnd(*name);
      break;
  }
}

void PageViews::pageBegin(const std::string& name) {
  // A second begin of the same page replaces its start, so the time runs from the latest one.
  pageItemsHash_[name] = nowMilliseconds();
  logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug13", name);
  MetrovaApp::sharedInstance().setPageView(name);
}

void PageViews::pageEnd(const std::string& name) {
  if (olcommon::OLUtils::isEmptyString(name)) return;
  auto open = pageItemsHash_.find(name);
  if (open == pageItemsHash_.end()) return;
  clearShownPage(name);
  const std::uint64_t start = open->second;
  // Both times are made signed first, so a clock set back gives a negative duration, which is not
  // listed, and not a huge unsigned one.
  const auto duration = static_cast<std::int64_t>(nowMilliseconds()) - static_cast<std::int64_t>(start);
  if (duration > 0) {
    // The entry is an array of name, duration and start: a page begun at 1000 and ended at 3500
    // gives its name, 2500 and 1000.
    pageItems_.push_back({name, duration, start});
    // The size may already be past the mark, since pages that come with their duration are added
    // without a hand-over; hence the comparison is not for equality.
    if (pageItems_.size() >= kPagesPerHandOver) handOver(pageItems_, false);
    logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug14", name, duration);
  }
  pageItemsHash_.erase(open);
}

void PageViews::pageWithDuration(const nlohmann::json& entry) {
  pageItems_.push_back(entry);
  logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug12", entry.is_array() && !entry.empty() ? entry[0] : entry);
}

void PageViews::autoPageBegin(const std::string& name) {
  MetrovaApp& app = MetrovaApp::sharedInstance();
  app.setVcName(name);
  vcDidDic_[name] = nowMilliseconds();
  app.setPageView(name);
}

void PageViews::autoPageEnd(const std::string& name) {
  auto open = vcDidDic_.find(name);
  if (open == vcDidDic_.end()) return;
  clearShownPage(name);
  closeAutoPage(name, open->second, nowMilliseconds());
  vcDidDic_.erase(open);
  if (vcDic_.size() >= kPagesPerHandOver) handOver(vcDic_, true);
}

void PageViews::closeOpenAutoPages() {
  MetrovaApp& app = MetrovaApp::sharedInstance();
  if (!app.autoPageEnabled()) return;
  const std::uint64_t now = nowMilliseconds();
  const double system = std::strtod(olcommon::OLUtils::osVersionString().c_str(), nullptr);
  // From 50 open pages on, or on a system below 13, only the current controller's page is closed
  // into the list. "12.5.1" is read as 12.5 and takes this way, "13.3.1" as 13.3 does not.
  if (vcDidDic_.size() > kMostOpenAutoPagesClosedTogether || system < kSystemClosingEveryAutoPage) {
    const std::string current = app.vcName();
    if (auto open = vcDidDic_.find(current); !current.empty() && open != vcDidDic_.end()) {
      closeAutoPage(current, open->second, now);
    }
  } else {
    for (const auto& [name, start] : vcDidDic_) closeAutoPage(name, start, now);
  }
  // Pages not closed above are forgotten here, so an end that comes for them later finds nothing
  // and is ignored.
  vcDidDic_.clear();
}

void PageViews::attachToSession() {
  if (!pageItems_.empty()) handOver(pageItems_, false);
  if (!vcDic_.empty()) handOver(vcDic_, true);
}

void PageViews::closeAutoPage(const std::string& name, std::uint64_t start, std::uint64_t now) {
  // Unlike a named page, an automatic one is listed even with a duration of 0, and as an object
  // with keys.
  vcDic_.push_back({{"page_name", name},
                    {"duration", static_cast<std::int64_t>(now) - static_cast<std::int64_t>(start)},
                    {"ts", start}});
}

void PageViews::handOver(nlohmann::json& list, bool autoPage) {
  storeSucceeded(OLANTerminate::addPage(list, autoPage), kStoreUpdateFailed, OLUaDB::kSessionTable);
  // The list starts again as an empty array whatever the store answers, so a page is handed over
  // at most once.
  list = nlohmann::json::array();
}

}  // namespace olanalytics::internal
