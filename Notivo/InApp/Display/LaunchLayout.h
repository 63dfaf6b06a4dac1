#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace notivo::internal {

// The launch-screen window's frames, always in portrait: S is the screen's shorter side, L its
// longer one. A two-picture message (msg_type 1) gives its bottom picture a third of S.
struct LaunchLayout {
  double shortSide = 0;
  double longSide = 0;

  static LaunchLayout ofScreen(ui::Rect screen);
  ui::Rect window() const { return {0, 0, shortSide, longSide}; }
  // The (top) picture's frame for msg_type 0 or 1; none for other types.
  std::optional<ui::Rect> messageFrame(std::int64_t msgType) const;
  ui::Rect bottomFrame() const { return {0, longSide - shortSide / 3, shortSide, shortSide / 3}; }
  ui::Rect skipFrame() const { return {shortSide - 90, 20, 80, 25}; }
};

// The app's launch image of that orientation ("Portrait", "Landscape") from "UILaunchImages" of
// the main bundle's Info.json, whose size is the screen's exactly; none when no entry matches.
std::shared_ptr<ui::Image> launchImageWithType(const std::string& type);
// The portrait launch image, else the landscape one, else (with an error line) the image named
// "Launchplaceholder".
std::shared_ptr<ui::Image> getLaunchImage();

}  // namespace notivo::internal
