/*
 * Checks the colour, image and view helpers on plain objects, without a window or a device
 * fixture.
 */
#include "platform/Hollin/UIKitExtensions.h"

#include <gtest/gtest.h>

namespace hollin {
namespace {

TEST(UIKitExtensionsTest, HexColourTakesRedGreenBlueFromHighToLowBytes) {
  // Three different bytes, so swapped channels would show.
  ui::Rgba c = UIColor(0x0A2340, 0.5).light();
  EXPECT_DOUBLE_EQ(c.red, 0x0A / 255.0);
  EXPECT_DOUBLE_EQ(c.green, 0x23 / 255.0);
  EXPECT_DOUBLE_EQ(c.blue, 0x40 / 255.0);
  EXPECT_DOUBLE_EQ(c.alpha, 0.5);
  EXPECT_EQ(UIColor(0x1A252F, 1).description(), "#1A252F");
}

TEST(UIKitExtensionsTest, TintedIsACopyAndNoneWithoutAnImage) {
  auto image = ui::Image::named("AdBlock_TabBar");
  auto tinted = hollin::tinted(image, UIColor(0x4F7C65, 1));
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(tinted->description(), "AdBlock_TabBar tinted #4F7C65");
  // The source image must stay untinted, since named images may be used elsewhere.
  EXPECT_FALSE(image->tintColor().has_value());
  EXPECT_EQ(hollin::tinted(nullptr, UIColor(0, 1)), nullptr);
}

TEST(UIKitExtensionsTest, AddSubviewsKeepsArgumentOrderAndSizeHelpersUseTheFrame) {
  ui::View parent;
  auto a = std::make_shared<ui::View>(), b = std::make_shared<ui::View>(), c = std::make_shared<ui::View>();
  // The order b, a, c differs from the order of creation, so only the argument order can explain
  // the result.
  addSubviews(parent, {b, a, c});
  ASSERT_EQ(parent.subviews().size(), 3u);
  EXPECT_EQ(parent.subviews()[0], b);
  EXPECT_EQ(parent.subviews()[1], a);
  EXPECT_EQ(parent.subviews()[2], c);

  // The origin (5, 6) is not zero, so a helper that reset it would fail the comparison below.
  ui::View view(ui::Rect{5, 6, 10, 20});
  setSize(view, {30, 40});
  EXPECT_EQ(view.frame(), (ui::Rect{5, 6, 30, 40}));
  EXPECT_EQ(width(view), 30);
  EXPECT_EQ(height(view), 40);
}

}  // namespace
}  // namespace hollin
