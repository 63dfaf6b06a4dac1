#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace notivo {

// What the app gave for a label's cards: for a custom-size card its sizes (design points), its
// own button and whether the drawn close button shows; for a plain-text card its three fonts.
struct OLPCardSetting {
  ui::Size portraitsize;
  ui::Size landscapsize;
  std::shared_ptr<ui::Button> button;
  bool displaymode = false;

  std::optional<ui::Font> titlefont;
  std::optional<ui::Font> contentfont;
  std::optional<ui::Font> buttonfont;
};

}  // namespace notivo
