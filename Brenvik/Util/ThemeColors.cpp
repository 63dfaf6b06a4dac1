/*
 * Builds colours that hold both 0xRRGGBB values and pick one from the traits they are resolved
 * against, so one colour object serves both appearances.
 */
#include "Brenvik/Util/ThemeColors.h"

#include <cstdint>

#include "platform/Hollin/UIKitExtensions.h"
#include "platform/device/SystemVersion.h"

namespace brenvik::ThemeColors {
namespace {

ui::Color lightOrDark(uint32_t light, uint32_t dark) {
  return ui::Color::dynamic([light, dark](const ui::TraitCollection& traits) {
    // Any style other than dark takes the light value.
    return hollin::UIColor(traits.userInterfaceStyle == ui::UserInterfaceStyle::dark ? dark : light, 1.0);
  });
}

}  // namespace

ui::Color background() { return lightOrDark(0xF7F7F7, 0x090A1E); }
ui::Color text() { return lightOrDark(0x000000, 0xFFFFFF); }
ui::Color card() { return lightOrDark(0xFFFFFF, 0x1A1A2E); }

// The version is checked at each call, not when the colour is resolved.
ui::Color since13(const ui::Color& themed, uint32_t before) {
  return device::systemVersionAtLeast("13.0") ? themed : hollin::UIColor(before, 1.0);
}

}  // namespace brenvik::ThemeColors
