#pragma once

#include <string>

namespace olanalytics {

// The analytics entry point for page views and custom events. Each call checks its arguments;
// a rejected call writes one keyed log line and reports nothing.
//
//   olanalytics::Metrova::beginLogPageView("首页");
//   olanalytics::Metrova::event("homePageClickEvent", "block_ads");
class Metrova {
 public:
  Metrova() = delete;

  // A page name that is empty (or only white space) is rejected with "analytics_init_error52".
  static void beginLogPageView(const std::string& pageName);
  static void endLogPageView(const std::string& pageName);

  // An event identifier that is empty or only white space ("analytics_init_error71"), the reserved
  // "_$!deep_link" ("analytics_init_error17") or longer than 128 UTF-8 bytes
  // ("analytics_init_error40") drops the event; so does a label longer than 256 bytes
  // ("analytics_init_error72").
  static void event(const std::string& eventId);
  static void event(const std::string& eventId, const std::string& label);
};

inline constexpr size_t kMaxEventIdBytes = 128;
inline constexpr size_t kMaxLabelBytes = 256;
inline constexpr const char* kDeepLinkEventId = "_$!deep_link";

}  // namespace olanalytics
