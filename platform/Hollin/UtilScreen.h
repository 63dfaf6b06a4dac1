#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {
class View;
class ViewController;
}  // namespace ui

// The screen-related facts and services of Util; the others live in Util.h.
namespace hollin::Util {

// The front-most controller: from the key window's root, through whatever is presented, the
// selected tab and the top of a navigation stack, as deep as they go. Never null: without a key
// window or root controller it is a placeholder controller that shows nothing.
std::shared_ptr<ui::ViewController> topViewController();

// A colour that follows the interface style.
ui::Color getColor(const ui::Color& light, const ui::Color& dark);

// The device's safe-area insets, and what they say about its screen.
ui::EdgeInsets safeAreaInsets();
bool hasTopNotch();
bool hasBottomSafeAreaInsets();

// The share sheet with the comment and the app's store page, anchored at `view`; recorded on the
// device as "share" with the comment, the app identifier and the anchor's name.
void shareWithFriends(const std::string& comment, const std::shared_ptr<ui::View>& view, const std::string& appID);

}  // namespace hollin::Util
