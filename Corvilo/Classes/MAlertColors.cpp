/*
 * Supplies the card's colours as light and dark pairs, all resolved through styled().
 */
#include "Corvilo/Classes/MAlertColors.h"

#include <cstdint>

#include "platform/Hollin/UIKitExtensions.h"
#include "platform/device/SystemVersion.h"

namespace corvilo {
namespace {

ui::Color styled(uint32_t light, uint32_t dark) {
  ui::Color lightColor = hollin::UIColor(light, 1.0);
  if (!device::systemVersionAtLeast("13.0")) return lightColor;
  ui::Color darkColor = hollin::UIColor(dark, 1.0);
  // Both colours are captured by value because the closure outlives this call. Any style other
  // than dark, an unspecified one included, gets the light colour.
  return ui::Color::dynamic([=](const ui::TraitCollection& traits) {
    return traits.userInterfaceStyle == ui::UserInterfaceStyle::dark ? darkColor : lightColor;
  });
}

}  // namespace

ui::Color dynamicAlertBgColor() { return styled(0xFFFFFF, 0x1B1C1E); }
ui::Color dynamicMainTintColor() { return styled(0x0EC2BD, 0x0EC2BD); }
ui::Color dynamicAlertDetailTextColor() { return styled(0x555555, 0xFFFFFF); }

}  // namespace corvilo
