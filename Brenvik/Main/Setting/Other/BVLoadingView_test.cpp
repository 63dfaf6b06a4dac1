/*
 * Checks the loading view's layout constants and its background by reading constraints and
 * properties, without solving a layout.
 */
#include "Brenvik/Main/Setting/Other/BVLoadingView.h"

#include <gtest/gtest.h>

#include "Brenvik/Main/testing/AppScreenTest.h"
#include "Brenvik/Util/ThemeColors.h"

namespace brenvik {
namespace {

class LoadingViewTest : public testing::AppScreenTest {
 protected:
  void setBottomInset(double inset) {
    device::Description description = device_->description();
    description.safeAreaInsets.bottom = inset;
    device_->setDescription(description);
  }
  // How far the name's bottom sits above the view's bottom.
  static double nameLift(const BVLoadingView& view) {
    // Upward offsets are negative constants, hence the sign change. A view without a bottom
    // constraint fails the test and counts as 0.
    for (const auto& constraint : view.appTitleL()->constraints()) {
      if (constraint->firstAttribute() == ui::LayoutAttribute::bottom) return -constraint->constant();
    }
    ADD_FAILURE() << "no bottom constraint";
    return 0;
  }
};

TEST_F(LoadingViewTest, NameSitsHigherByTheBottomInset) {
  setBottomInset(0);
  BVLoadingView plain(ui::Rect{0, 0, 390, 844});
  // The inset must be set before the view is built, which is when it is read; the first view keeps
  // its 40.
  setBottomInset(34);
  BVLoadingView withIndicator(ui::Rect{0, 0, 390, 844});
  EXPECT_EQ(nameLift(plain), 40);
  EXPECT_EQ(nameLift(withIndicator), 74);
  EXPECT_EQ(withIndicator.appTitleL()->text(), "Brenvik");
  EXPECT_EQ(withIndicator.logoImgV()->image()->name(), "Logo");
}

TEST_F(LoadingViewTest, BackgroundFollowsTheAppearance) {
  BVLoadingView view(ui::Rect{0, 0, 390, 844});
  EXPECT_EQ(view.backgroundColor(), ThemeColors::background());
  // This rules out the fixed white of systems before 13.0.
  EXPECT_TRUE(view.backgroundColor()->isDynamic());
}

}  // namespace
}  // namespace brenvik
