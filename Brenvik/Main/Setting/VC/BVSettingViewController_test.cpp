/*
 * Shows the Settings tab inside a navigation controller and checks what it draws, how its rows are
 * rounded, what each tap asks of the system and when the navigation bar is visible. Taps are
 * judged by two logs, the device's records and the tracked reports. Both also hold entries from
 * showing the screen, so the tap test compares them with their length before each tap.
 */
#include "Brenvik/Main/Setting/VC/BVSettingViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Brenvik/Main/Setting/View/MPSettingViewCell.h"
#include "Brenvik/Main/Stat/Track/BvMarket.h"
#include "Brenvik/Main/TabBar/BaseNavigationVC.h"
#include "Brenvik/Main/testing/AppScreenTest.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/RT.h"
#include "platform/Hollin/Util.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace brenvik {
namespace {

using nlohmann::json;

class SettingsTabTest : public testing::AppScreenTest {
 protected:
  // The rating helper gets the store identifier here, and the review request is expected to carry
  // it.
  SettingsTabTest() { hollin::RT::shared().setup(kStoreAppID, kRatingGapDaysPresetKey); }

  void showSettings() {
    settings_ = std::make_shared<BVSettingViewController>();
    // Nothing solves the constraints that pin the table to the screen.
    settings_->tableView()->setFrame(settings_->view()->bounds());
    // The navigation controller is kept as a member because the bar's visibility is read from it.
    navigation_ = std::make_shared<BaseNavigationVC>(settings_);
    show(navigation_);
    runUntilIdle();
  }
  std::shared_ptr<MPSettingViewCell> cell(int section, int row) const {
    return std::dynamic_pointer_cast<MPSettingViewCell>(settings_->tableView()->cellForRowAt({section, row}));
  }
  // The outline of the row's mask, none without a mask.
  std::optional<ui::BezierPath> outline(int section, int row) const {
    // Casting a null mask gives null as well, so an unmasked row ends up as nullopt.
    auto mask = std::dynamic_pointer_cast<ui::ShapeLayer>(cell(section, row)->layer().mask);
    return mask ? mask->path : std::nullopt;
  }

  std::shared_ptr<BVSettingViewController> settings_;
  std::shared_ptr<BaseNavigationVC> navigation_;
};

TEST_F(SettingsTabTest, ShowsTheHeaderAndTheFiveRows) {
  showSettings();
  // The idle run in showSettings has let the featured apps build their table, which is why an
  // empty one appears under the version label. The third section draws nothing, as it has no rows.
  EXPECT_EQ(ui::renderScreen(),
            "navigation bar \"设置\"\n"
            "screen BVSettingViewController\n"
            "  table\n"
            "    image Logo\n"
            "    label \"Version " + hollin::Util::appVersion() + "\"\n"
            "    table\n"  // the featured apps, none yet
            "    row 0.0\n"
            "      label \"意见反馈\"\n"
            "    row 0.1\n"
            "      label \"分享给朋友们\"\n"
            "    row 0.2\n"
            "      label \"给我们好评\"\n"
            "    row 1.0\n"
            "      label \"隐私政策\"\n"
            "    row 1.1\n"
            "      label \"用户协议\"\n");
  ui::TableView& table = *settings_->tableView();
  EXPECT_EQ(table.numberOfSections(), 3);
  EXPECT_EQ(table.numberOfRowsInSection(2), 0) << "the third section is only a gap";
  EXPECT_EQ(settings_->heightForHeaderInSection(table, 1), 10);
  EXPECT_EQ(settings_->heightForHeaderInSection(table, 2), 10);
  EXPECT_EQ(settings_->viewForHeaderInSection(table, 1), nullptr);
  EXPECT_EQ(settings_->heightForRowAt(table, {1, 1}), 64);
  // The expected y is taken from the cell itself, so only the sides and the height are tested: 390
  // - 24 = 366 wide.
  EXPECT_EQ(cell(0, 1)->frame(), (ui::Rect{12, cell(0, 1)->frame().y(), 390 - 24, 64})) << "12 points from each side";
  EXPECT_EQ(tracked(), std::vector<std::string>{"页面统计: 设置页begin"});
}

TEST_F(SettingsTabTest, RowsAreRoundedByTheirPlaceInTheSection) {
  showSettings();
  const ui::Rect bounds{0, 0, 390 - 24, 64};
  const unsigned top = ui::kMinXMinYCorner | ui::kMaxXMinYCorner;
  const unsigned bottom = ui::kMinXMaxYCorner | ui::kMaxXMaxYCorner;
  struct Case {
    int section;
    int row;
    std::optional<ui::BezierPath> outline;
  };
  // A first row's outline starts 1 point down and keeps the full 64, so it runs to 65, past the
  // cell's bottom edge, and trims only the top. A last row's starts at 0 and is 63 high, trimming
  // 1 point at the bottom. The middle row has no mask at all.
  const Case cases[] = {
      {0, 0, ui::BezierPath::roundedRect({0, 1, 366, 64}, top, {10, 10})},
      {0, 1, std::nullopt},
      {0, 2, ui::BezierPath::roundedRect({0, 0, 366, 63}, bottom, {10, 10})},
      {1, 0, ui::BezierPath::roundedRect({0, 1, 366, 64}, top, {10, 10})},
      {1, 1, ui::BezierPath::roundedRect({0, 0, 366, 63}, bottom, {10, 10})},
  };
  // Reloaded twice, so that cells come back for other rows and their old masks must go.
  for (int pass = 0; pass < 3; ++pass) {
    for (const Case& c : cases) EXPECT_EQ(outline(c.section, c.row), c.outline) << c.section << "." << c.row;
    settings_->tableView()->reloadData();
  }
  // No section has a single row, so the function is called directly. The outline leaves 2 points
  // free above and below, 2 + 60 + 2 = 64, and rounds all corners.
  EXPECT_EQ(settingRowOutline(bounds, 0, 1), ui::BezierPath::roundedRect({0, 2, 366, 60}, 10)) << "a lone row";
}

TEST_F(SettingsTabTest, EachRowAsksTheSystemAndReportsItsLabel) {
  struct Case {
    const char* title;
    const char* kind;
    json details;
    std::optional<std::string> report;
  };
  // The share row's report label is one character shorter than its title, and its anchor is the
  // tapped row's cell. The documents expect no report, hence nullopt.
  const Case cases[] = {
      {"意见反馈", "feedback-mail",
       {{"presenter", "BVSettingViewController"}, {"recipient", kSupportMailAddress}, {"subject", ""}, {"body", ""}},
       "事件统计: settingPageClickEvent, label: 意见反馈"},
      {"分享给朋友们", "share",
       {{"comment", hollin::__("分享文案")}, {"appID", kStoreAppID}, {"anchor", "MPSettingViewCell"}},
       "事件统计: settingPageClickEvent, label: 分享给朋友"},
      {"给我们好评", "review-request", {{"appID", kStoreAppID}, {"trigger", "request"}},
       "事件统计: settingPageClickEvent, label: 给我们好评"},
      {"隐私政策", "openURL",
       {{"url", "https://www.mirrowan.com/Quellary/PrivacyPolicy.html"}, {"options", json::object()}, {"opened", true}},
       std::nullopt},
      {"用户协议", "openURL",
       {{"url", "https://www.mirrowan.com/Quellary/UserAgreement.html"}, {"options", json::object()}, {"opened", true}},
       std::nullopt},
  };
  showSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Records and reports pile up over the loop, so only what comes after these counts belongs to
    // this tap.
    const size_t recordsBefore = device_->records().size();
    const size_t reportsBefore = tracked().size();
    ui::driver::tap(c.title);

    std::vector<device::Record> records = device_->records();
    records.erase(records.begin(), records.begin() + static_cast<long>(recordsBefore));
    // A document row first asks whether the address can be opened, then opens it. The question is
    // checked for the same address and removed, so that one record is left for the checks shared
    // by all rows.
    if (std::string(c.kind) == "openURL") {
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[0].kind, "canOpenURL");
      EXPECT_EQ(records[0].details["url"], c.details["url"]);
      records.erase(records.begin());
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, c.kind);
    EXPECT_EQ(records[0].details, c.details);

    std::vector<std::string> reports = tracked();
    reports.erase(reports.begin(), reports.begin() + static_cast<long>(reportsBefore));
    EXPECT_EQ(reports, c.report ? std::vector<std::string>{*c.report} : std::vector<std::string>{});
    EXPECT_EQ(settings_->tableView()->indexPathForSelectedRow(), std::nullopt) << "deselected";
  }
}

TEST_F(SettingsTabTest, TheNavigationBarShowsOnlyWhileSettingsIsOnTop) {
  showSettings();
  EXPECT_FALSE(navigation_->isNavigationBarHidden());
  // The push makes Settings disappear, which hides the bar; the pop makes it appear again and
  // brings the bar back. The page report stays single through this, because it is sent on load and
  // the view is loaded once.
  navigation_->pushViewController(std::make_shared<BaseViewController>(), false);
  EXPECT_TRUE(navigation_->isNavigationBarHidden());
  navigation_->popViewController(false);
  EXPECT_FALSE(navigation_->isNavigationBarHidden());
  EXPECT_EQ(tracked(), std::vector<std::string>{"页面统计: 设置页begin"}) << "the page is never reported ended";
}

}  // namespace
}  // namespace brenvik
