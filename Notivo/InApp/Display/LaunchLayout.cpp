/*
 * Works out portrait frames from the screen's two sides and picks the app's launch image by
 * orientation and exact size. Taking the smaller side as the width gives the same frames whichever
 * way the device is held.
 */
#include "Notivo/InApp/Display/LaunchLayout.h"

#include <algorithm>

#include "Notivo/internal/PushLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"

namespace notivo::internal {

LaunchLayout LaunchLayout::ofScreen(ui::Rect screen) {
  return {std::min(screen.width(), screen.height()), std::max(screen.width(), screen.height())};
}

std::optional<ui::Rect> LaunchLayout::messageFrame(std::int64_t msgType) const {
  if (msgType == 0) return window();
  // On a 375 by 667 screen the top picture is 667 - 375 / 3 = 542 high, just where bottomFrame()
  // starts, so the two meet without a gap.
  if (msgType == 1) return ui::Rect{0, 0, shortSide, longSide - shortSide / 3};
  return std::nullopt;
}

std::shared_ptr<ui::Image> launchImageWithType(const std::string& type) {
  const nlohmann::json images = foundation::Bundle::main().objectForInfoDictionaryKey("UILaunchImages");
  if (!images.is_array()) return nullptr;
  const ui::Size screen = ui::Screen::main().bounds().size;
  for (const nlohmann::json& entry : images) {
    if (!entry.is_object()) continue;
    const nlohmann::json orientation = entry.value("UILaunchImageOrientation", nlohmann::json());
    const nlohmann::json size = entry.value("UILaunchImageSize", nlohmann::json());
    const nlohmann::json name = entry.value("UILaunchImageName", nlohmann::json());
    // A missing key reads as null, which fails these tests, so an incomplete entry is passed over
    // instead of throwing.
    if (orientation != type || !size.is_string() || !name.is_string()) continue;
    if (ui::CGSizeFromString(size.get<std::string>()) == screen) return ui::Image::named(name.get<std::string>());
  }
  return nullptr;
}

std::shared_ptr<ui::Image> getLaunchImage() {
  if (auto portrait = launchImageWithType("Portrait")) return portrait;
  if (auto landscape = launchImageWithType("Landscape")) return landscape;
  logPush(olcommon::kLogFlagError, "push_innermessage_error2");
  return ui::Image::named("Launchplaceholder");
}

}  // namespace notivo::internal
