/*
 * Tests the navigation stack together with the tab bar, the status bar and appearance changes. The
 * fixture puts a root screen in a navigation controller, that in a tab bar controller, and shows
 * the result. The tests then push, tap, swipe or switch the appearance and read the outcome from
 * the controllers and views. The swipes also exercise BaseViewController, which decides whether
 * one may begin.
 */
#include "Brenvik/Main/TabBar/BaseNavigationVC.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "Brenvik/Main/TabBar/BubbleTabBarController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "Brenvik/Main/testing/AppScreenTest.h"

namespace brenvik {
namespace {

class BaseNavigationTest : public testing::AppScreenTest {
 protected:
  BaseNavigationTest() {
    tabs_->loadViewIfNeeded();
    tabs_->setViewControllers({navigation_});
    show(tabs_);
  }

  // The order of these members matters: they are initialised from top to bottom, and navigation_
  // is constructed from root_.
  std::shared_ptr<BaseViewController> root_ = std::make_shared<BaseViewController>();
  std::shared_ptr<BaseNavigationVC> navigation_ = std::make_shared<BaseNavigationVC>(root_);
  std::shared_ptr<BubbleTabBarController> tabs_ = std::make_shared<BubbleTabBarController>();
};

TEST_F(BaseNavigationTest, PushedScreensGetTheBackItemAndHideTheTabBar) {
  EXPECT_TRUE(navigation_->isNavigationBarHidden());
  // The stack holds one screen here, and gestureRecognizerShouldBegin() asks for more than one.
  EXPECT_FALSE(ui::driver::swipeBack()) << "no back swipe on the root screen";

  auto pushed = std::make_shared<BaseViewController>();
  // Clears what showing the screens may have recorded, so the single record expected below belongs
  // to this push. The push passes false, yet the record must say animated.
  ui::clearAnimationRecords();
  navigation_->pushViewController(pushed, false);
  ASSERT_EQ(ui::animationRecords().size(), 1u);
  EXPECT_TRUE(ui::animationRecords()[0].animated) << "pushes are always animated";
  EXPECT_TRUE(pushed->hidesBottomBarWhenPushed());
  EXPECT_TRUE(tabs_->tabBar()->isHidden());
  std::shared_ptr<ui::BarButtonItem> back = pushed->navigationItem().leftBarButtonItem();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->image()->description(), "backBtn original");
  EXPECT_TRUE(root_->navigationItem().leftBarButtonItems().empty());

  // Goes through the item's closure and fallBack() rather than popping directly, so the wiring of
  // the back item is tested too.
  back->tap();
  EXPECT_EQ(navigation_->topViewController(), root_);
  EXPECT_FALSE(tabs_->tabBar()->isHidden());

  // With two screens on the stack again, the swipe that was refused on the root now pops.
  navigation_->pushViewController(std::make_shared<BaseViewController>(), true);
  EXPECT_TRUE(ui::driver::swipeBack());
  EXPECT_EQ(navigation_->topViewController(), root_);
}

TEST_F(BaseNavigationTest, StatusBarFollowsTheTopScreen) {
  EXPECT_FALSE(navigation_->prefersStatusBarHidden());
  // A controller without screens has no top screen to ask. The device has a bottom inset, so the
  // negated check gives false and the status bar stays visible.
  BaseNavigationVC empty;
  EXPECT_FALSE(empty.prefersStatusBarHidden()) << "the device has a bottom inset";
  EXPECT_EQ(empty.preferredStatusBarStyle(), ui::StatusBarStyle::defaultStyle);
}

TEST_F(BaseNavigationTest, AppearanceChangeReloadsNamedBarImagesEachTime) {
  // Stores the asset's name in the image itself, where the reload looks for it when the image sits
  // in a button or an image view.
  auto namedImage = [](const std::string& name) {
    auto image = ui::Image::named(name);
    image->setAccessibilityIdentifier(name);
    return image;
  };
  auto button = std::make_shared<ui::Button>(ui::ButtonType::custom);
  button->setImage(namedImage("Share_Icon"), ui::ControlStateBit::normal);
  auto imageView = std::make_shared<ui::ImageView>(namedImage("Rate_Icon"));
  // A plain item has no custom view, so its name belongs in the item's own identifier. The item
  // called unnamed gets none, which must leave its image untouched.
  auto plain = std::make_shared<ui::BarButtonItem>(ui::Image::named("Mail_Icon"), ui::BarButtonItemStyle::plain, nullptr);
  plain->setAccessibilityIdentifier("Mail_Icon");
  auto unnamed = std::make_shared<ui::BarButtonItem>(ui::Image::named("Help_Icon"), ui::BarButtonItemStyle::plain, nullptr);
  root_->navigationItem().setRightBarButtonItems({std::make_shared<ui::BarButtonItem>(button),
                                                  std::make_shared<ui::BarButtonItem>(imageView), plain, unnamed});

  // Switching several times reloads images that are themselves the product of an earlier reload,
  // not just the ones set above.
  for (device::Appearance appearance : {device::Appearance::dark, device::Appearance::light, device::Appearance::dark}) {
    setAppearance(appearance);
    window_->updateEnvironment();
    // The word "original" proves the reload: the images set above were not given that rendering
    // mode, as the untouched "Help_Icon" shows.
    EXPECT_EQ(button->image(ui::ControlStateBit::normal)->description(), "Share_Icon original");
    EXPECT_EQ(imageView->image()->description(), "Rate_Icon original");
    EXPECT_EQ(plain->image()->description(), "Mail_Icon original");
    EXPECT_EQ(unnamed->image()->description(), "Help_Icon") << "an image without a stored name stays";
    const auto& edge = tabs_->tabBar()->scrollEdgeAppearance();
    // Asserted first because the next check dereferences the optional.
    ASSERT_TRUE(edge.has_value());
    EXPECT_EQ(edge->backgroundEffect, appearance == device::Appearance::dark ? ui::BlurEffectStyle::dark
                                                                             : ui::BlurEffectStyle::light);
  }
}

}  // namespace
}  // namespace brenvik
