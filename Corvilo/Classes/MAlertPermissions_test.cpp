/*
 * Drives the on-demand cards through the user's path: show a card, inspect its views, tap its
 * button by title, then look at what was opened and whether the card has gone. The fixture puts up
 * a root screen before each test, so the cards have something to be presented over.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Corvilo/Classes/MAlert.h"
#include "Corvilo/Classes/testing/CorviloTest.h"
#include "platform/ui/Driver.h"

namespace corvilo {
namespace {

using ::testing::ElementsAre;
using testing::imageName;

class MAlertPermissionsTest : public testing::CorviloTest {
 protected:
  void SetUp() override { showRootScreen(); }
};

TEST_F(MAlertPermissionsTest, EachPermissionCardLeadsToTheAppsSettings) {
  struct Case {
    void (MAlert::*show)();
    const char* image;
    const char* title;
    const char* detail;
  };
  // The expected texts are the translations, not the keys in the code: the push card's title key
  // "系统通知标题" must come out as "开启系统通知". Only the tracking card shows text identical to its keys.
  const Case cases[] = {
      {&MAlert::showEnablePushAlert, "Alert_Notification", "开启系统通知",
       "开启通知后，规则更新和重要提醒会第一时间送达。请在“设置”中允许通知。"},
      {&MAlert::showEnableAlbumAlert, "Alert_AlbumCamera", "启用相册访问权限",
       "请在“设置”中允许访问相册，以便选取和保存图片。"},
      {&MAlert::showEnableCameraAlert, "Alert_AlbumCamera", "启用相机访问权限",
       "请在“设置”中允许访问相机，以便拍摄照片。"},
      {&MAlert::showEnableATTAlert, "Alert_ATT", "尚未允许“跟踪”权限",
       "为了向您提供更优质、喜欢的服务，我们想访问您的相关权限，需要您的同意。"},
      {&MAlert::showEnableMicAlert, "Alert_AlbumCamera", "启用麦克风访问", "请在“设置”中允许访问麦克风，以便录制声音。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ((*MAlert::shared()).*c.show)();
    std::shared_ptr<MCommonAlert> card = shownCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(imageName(*card->bgImageV()), c.image);
    // Permission cards pass no discount, so the badge must stay hidden.
    EXPECT_TRUE(card->titleTrailImageV()->isHidden());
    EXPECT_EQ(card->titleLabel()->text(), c.title);
    EXPECT_EQ(card->textView()->attributedText()->string(), c.detail);

    ui::driver::tap("去设置");

    // The card has to be gone before the next turn, or the next request would be refused and
    // shownCard() would not give the new card.
    EXPECT_EQ(shownCard(), nullptr);
    EXPECT_EQ(openedURLs().back(), "app-settings:");
  }
  // The list grows across the loop, so five entries for five cards prove that each tap opened
  // exactly one address.
  EXPECT_EQ(openedURLs().size(), std::size(cases));
}

TEST_F(MAlertPermissionsTest, TwoInARowShowOnlyTheFirst) {
  MAlert::shared()->showEnableCameraAlert();
  MAlert::shared()->showEnableMicAlert();
  // The second request returns early, so the camera card's title must remain.
  ASSERT_NE(shownCard(), nullptr);
  EXPECT_EQ(shownCard()->titleLabel()->text(), "启用相机访问权限");
}

TEST_F(MAlertPermissionsTest, CustomCardWithADiscountAndNoAction) {
  MAlert::shared()->showCustomAlert("-50%", nullptr, "限时优惠", "全部功能五折", "知道了", nullptr);
  std::shared_ptr<MCommonAlert> card = shownCard();
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->titleTrailImageV()->isHidden());
  EXPECT_EQ(card->discountLabel()->text(), "-50%");
  // With no image passed and a discount given, the card falls back to its discount picture.
  EXPECT_EQ(imageName(*card->bgImageV()), "Alert_DiscountBg");

  ui::driver::tap("知道了");

  // A null action must still leave the button able to close the card.
  EXPECT_EQ(shownCard(), nullptr);
  EXPECT_TRUE(openedURLs().empty());
}

TEST_F(MAlertPermissionsTest, CustomActionRunsBeforeTheCardGoes) {
  std::vector<std::string> events;
  MAlert::shared()->showCustomAlert(std::nullopt, ui::Image::named("Banner"), "标题", "正文", "好", [&] {
    // The text recorded depends on whether the card is still up when the action runs, which turns
    // the order of action and dismissal into something the test can compare.
    events.push_back(shownCard() ? "action, card shown" : "action");
  });
  EXPECT_EQ(imageName(*shownCard()->bgImageV()), "Banner");

  ui::driver::tap("好");

  EXPECT_THAT(events, ElementsAre("action, card shown"));
  EXPECT_EQ(shownCard(), nullptr);
}

}  // namespace
}  // namespace corvilo
