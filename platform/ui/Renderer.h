#pragma once

#include <cstddef>
#include <string>

#include "platform/ui/Orientation.h"

namespace ui {

class Window;

// The screen as text: what a person sees in the key window, one element per line, indented by
// nesting. Screens start with "screen <class>", followed by what they show: navigation bars,
// labels, buttons, switches ("[on]"/"[off]"), fields, images (by asset name), table rows,
// alerts with their actions, the progress display; then the keyboard when it is up and the
// haptic signals played since the driver's last action, unless `haptics` leaves them out (the
// device tool shows them in its timeline). Hidden and transparent views, and whatever a full-screen
// presentation covers, are left out. Lays the window out first. renderScreen shows the top window,
// under a line naming the orientation when the screen is turned from portrait
// ("orientation landscape-left").
enum class HapticLines { shown, leftOut };
std::string renderScreen(HapticLines haptics = HapticLines::shown);
std::string render(Window& window, HapticLines haptics = HapticLines::shown);

// "portrait", "upside-down", "landscape-left", "landscape-right" or "unknown".
std::string orientationName(InterfaceOrientation orientation);

class View;
// What one view shows, on one line: the elements it renders, joined by ", ", at most `limit` of
// them and then "...". Names a presented screen or alert in the device tool's timeline.
std::string summarize(const View& view, size_t limit = 8);

// The first line a view renders, unindented ("alert \"URL\"", "screen BVTagGuideViewController"):
// names the layer that covers what lies beneath it.
std::string headline(const View& view);

}  // namespace ui
