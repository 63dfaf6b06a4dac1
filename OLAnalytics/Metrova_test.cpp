#include "OLAnalytics/Metrova.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace olanalytics {
namespace {

std::string logOf(const std::function<void()>& call) {
  ::testing::internal::CaptureStderr();
  call();
  return ::testing::internal::GetCapturedStderr();
}

TEST(MetrovaTest, ArgumentChecks) {
  const std::string longest(kMaxEventIdBytes, 'e');
  const std::string longestLabel(kMaxLabelBytes, 'l');
  // Three bytes per character: 43 of them make 129 bytes.
  std::string wideId;
  for (int i = 0; i < 43; ++i) wideId += "页";
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"page begin", [] { Metrova::beginLogPageView("首页"); }, ""},
      {"page end", [] { Metrova::endLogPageView("设置页"); }, ""},
      {"empty page", [] { Metrova::beginLogPageView(""); }, "OstrelAnalytics error analytics_init_error52\n"},
      {"blank page end", [] { Metrova::endLogPageView(" \t\n"); }, "OstrelAnalytics error analytics_init_error52\n"},
      {"event", [] { Metrova::event("otherClickEvent"); }, ""},
      {"event with label", [] { Metrova::event("homePageClickEvent", "block_ads"); }, ""},
      {"id of 128 bytes", [&] { Metrova::event(longest); }, ""},
      {"id of 129 bytes", [&] { Metrova::event(longest + "e"); }, "OstrelAnalytics error analytics_init_error40 128\n"},
      {"wide id of 129 bytes", [&] { Metrova::event(wideId); }, "OstrelAnalytics error analytics_init_error40 128\n"},
      {"blank id", [] { Metrova::event("  "); }, "OstrelAnalytics warning analytics_init_error71 128\n"},
      {"reserved id", [] { Metrova::event("_$!deep_link"); },
       "OstrelAnalytics error analytics_init_error17 _$!deep_link\n"},
      {"label of 256 bytes", [&] { Metrova::event("otherClickEvent", longestLabel); }, ""},
      {"label of 257 bytes", [&] { Metrova::event("otherClickEvent", longestLabel + "l"); },
       "OstrelAnalytics error analytics_init_error72 256\n"},
      {"empty label", [] { Metrova::event("otherClickEvent", ""); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logOf(c.call), c.log);
  }
}

}  // namespace
}  // namespace olanalytics
