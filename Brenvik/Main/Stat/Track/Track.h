#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenvik {

// The screens whose views are reported, with the page names reported for them.
enum class TrackPage {
  home = 0,             // "首页"
  specialLanguage = 1,  // "特定语页"
  allowList = 2,        // "允许列表页"
  blockList = 3,        // "阻止列表页"
  settings = 4,         // "设置页"
  other = 5,            // "其他"
};

// The click events screens report, with their event identifiers.
enum class TrackEvent {
  homePage = 0,         // "homePageClickEvent"
  settingPage = 1,      // "settingPageClickEvent"
  specialLangPage = 2,  // "specialLangPageClickEvent"
  other = 3,            // "otherClickEvent"
};

std::string_view pageName(TrackPage page);
std::string_view eventIdentifier(TrackEvent event);

// Reports page views and click events to analytics, with a debug log line for each. Main thread.
//
//   Track::trackPage(TrackPage::settings, true);             // the page begins
//   Track::sendPageEvent(TrackEvent::homePage, "block_ads");
class Track {
 public:
  Track() = delete;

  // Begins the page when `isShow`, else ends it.
  static void trackPage(TrackPage page, bool isShow);
  static void sendPageEvent(TrackEvent event, const std::optional<std::string>& label = std::nullopt);
};

}  // namespace brenvik
