/*
 * Turns pages and events into the strings that analytics receives, reports them and logs them.
 * Each report method looks its string up once, through pageName() or eventIdentifier(), and uses
 * it for both the report and the log line, so the two agree.
 */
#include "Brenvik/Main/Stat/Track/Track.h"

#include "OLAnalytics/Metrova.h"
#include "platform/Hollin/Log.h"

namespace brenvik {

std::string_view pageName(TrackPage page) {
  switch (page) {
    case TrackPage::home:
      return "首页";
    case TrackPage::specialLanguage:
      return "特定语页";
    case TrackPage::allowList:
      return "允许列表页";
    case TrackPage::blockList:
      return "阻止列表页";
    case TrackPage::settings:
      return "设置页";
    case TrackPage::other:
      return "其他";
  }
  // Reached only by a value cast from outside the enumerators. As the switch has no default label,
  // compilers can warn about an enumerator without a case.
  return "其他";
}

std::string_view eventIdentifier(TrackEvent event) {
  switch (event) {
    case TrackEvent::homePage:
      return "homePageClickEvent";
    case TrackEvent::settingPage:
      return "settingPageClickEvent";
    case TrackEvent::specialLangPage:
      return "specialLangPageClickEvent";
    case TrackEvent::other:
      return "otherClickEvent";
  }
  return "otherClickEvent";
}

// Nothing here pairs a begin with its end: the caller makes both calls, with the same page so that
// the names match.
void Track::trackPage(TrackPage page, bool isShow) {
  const std::string name(pageName(page));
  if (isShow) {
    olanalytics::Metrova::beginLogPageView(name);
  } else {
    olanalytics::Metrova::endLogPageView(name);
  }
  hollin::LLog("[DEBUG] 页面统计: " + name + (isShow ? "begin" : "end"));
}

void Track::sendPageEvent(TrackEvent event, const std::optional<std::string>& label) {
  const std::string identifier(eventIdentifier(event));
  // An empty string still counts as a label and is sent. Without a label the shorter overload is
  // used, and "nil" appears in the log alone.
  if (label) {
    olanalytics::Metrova::event(identifier, *label);
  } else {
    olanalytics::Metrova::event(identifier);
  }
  hollin::LLog("[DEBUG] 事件统计: " + identifier + ", label: " + label.value_or("nil"));
}

}  // namespace brenvik
