#pragma once

#include <cstdint>
#include <optional>

#include "Notivo/InApp/Display/OLPCardSetting.h"
#include "platform/ui/Geometry.h"

namespace notivo::internal {

// A card kind's sizes in design points, for a reference screen 375 points wide.
struct CardDesign {
  ui::Size portrait;
  ui::Size landscape;
};

// The design of a card kind (msg_type 2 to 6); kind 4 takes the label's setting. None for other
// kinds, or kind 4 without a setting.
std::optional<CardDesign> cardDesign(std::int64_t kind, const OLPCardSetting* setting);

// The card's size on the screen: the landscape design scaled by the screen's height / 375, or
// the portrait design scaled by its width / 375.
ui::Size cardSize(const CardDesign& design, bool landscape, ui::Rect screen);

// A frame of that size centred on the screen.
ui::Rect centredFrame(ui::Size size, ui::Rect screen);

// The close button's frame: 24 x 24 centred on the card's top-right corner.
ui::Rect closeButtonFrame(ui::Rect card);

// The plain-text card's title, text and button frames inside a card of that size.
struct PlainTextFrames {
  ui::Rect title;
  ui::Rect content;
  ui::Rect button;
};
PlainTextFrames plainTextFrames(ui::Size card);

// The kinds by what they show.
inline bool isImageCard(std::int64_t kind) { return kind == 2 || kind == 3; }
inline bool isCustomCard(std::int64_t kind) { return kind == 4; }
inline bool isPlainTextCard(std::int64_t kind) { return kind == 5 || kind == 6; }

}  // namespace notivo::internal
