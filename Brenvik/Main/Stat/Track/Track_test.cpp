/*
 * Checks the log lines that Track writes and the one-line measuring of textWidth(). The fixture
 * owns a temporary device; its test makes the reports, reads the debug log under the device's
 * library path and compares the whole list, so a missing, extra or reordered line fails. What the
 * analytics library receives is not checked here.
 */
#include "Brenvik/Main/Stat/Track/Track.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Main/Stat/Track/TextWidth.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/ui/TextMeasure.h"

namespace brenvik {
namespace {

class TrackTest : public ::testing::Test {
 protected:
  // The message part of the debug lines written so far.
  std::vector<std::string> loggedMessages() const {
    std::vector<std::string> messages;
    // If the log does not exist, the stream fails to open, the loop ends at once and the result is
    // empty.
    std::ifstream in(device_->libraryPath() / "Logs" / "debug.log");
    for (std::string line; std::getline(in, line);) {
      // Drops whatever precedes the tag, so the comparison does not depend on a line's prefix;
      // lines without the tag are skipped.
      size_t start = line.find("[DEBUG]");
      if (start != std::string::npos) messages.push_back(line.substr(start));
    }
    return messages;
  }

  device::testing::TemporaryDevice device_;
};

TEST_F(TrackTest, EachReportLogsOneLine) {
  struct Case {
    std::function<void()> report;
    std::string line;
  };
  // The cases cover each page and each event once, both "begin" and "end", and an absent label,
  // which is logged as "nil".
  const std::vector<Case> cases = {
      {[] { Track::trackPage(TrackPage::home, true); }, "[DEBUG] 页面统计: 首页begin"},
      {[] { Track::trackPage(TrackPage::specialLanguage, true); }, "[DEBUG] 页面统计: 特定语页begin"},
      {[] { Track::trackPage(TrackPage::allowList, false); }, "[DEBUG] 页面统计: 允许列表页end"},
      {[] { Track::trackPage(TrackPage::blockList, true); }, "[DEBUG] 页面统计: 阻止列表页begin"},
      {[] { Track::trackPage(TrackPage::settings, false); }, "[DEBUG] 页面统计: 设置页end"},
      {[] { Track::trackPage(TrackPage::other, true); }, "[DEBUG] 页面统计: 其他begin"},
      {[] { Track::sendPageEvent(TrackEvent::homePage, "block_ads"); },
       "[DEBUG] 事件统计: homePageClickEvent, label: block_ads"},
      {[] { Track::sendPageEvent(TrackEvent::settingPage, "rate"); },
       "[DEBUG] 事件统计: settingPageClickEvent, label: rate"},
      {[] { Track::sendPageEvent(TrackEvent::specialLangPage, "block_Chinese"); },
       "[DEBUG] 事件统计: specialLangPageClickEvent, label: block_Chinese"},
      {[] { Track::sendPageEvent(TrackEvent::other); }, "[DEBUG] 事件统计: otherClickEvent, label: nil"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    c.report();
    expected.push_back(c.line);
  }
  EXPECT_EQ(loggedMessages(), expected);
}

TEST(TextWidthTest, MeasuresOneUnbrokenLine) {
  const ui::Font font = ui::Font::systemFont(14);
  // A row of 400 letters is long enough that wrapping would show as a width below the one-line
  // width.
  const std::string text(400, 'w');
  EXPECT_EQ(textWidth(text, font, 20), ui::textWidth(text, font));
  // Four full-width characters take 14 points each in the 14-point font, 56 in all.
  EXPECT_EQ(textWidth("拦截广告", font, 20), 4 * 14);
}

}  // namespace
}  // namespace brenvik
