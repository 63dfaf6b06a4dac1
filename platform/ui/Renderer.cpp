/*
 * Turns a window's view tree into indented text by a depth-first walk. renderScreen picks the top
 * window and puts the orientation line in front; render lays the window out, walks its visible
 * layers and adds the keyboard and haptic lines. summarize and headline run the same walk on a
 * single view and split its text into lines again, so they use the same words as the screen text.
 */
#include "platform/ui/Renderer.h"

#include <string>
#include <vector>

#include "platform/Haptica/Haptic.h"
#include "platform/device/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/DriverState.h"
#include "platform/ui/internal/OnScreen.h"
#include "platform/ui/internal/Quote.h"

namespace ui {
namespace {

using internal::isShown;

// Unquoted parts, such as image names and identifiers, may come from outside too.
void writeLine(int depth, const std::string& line, std::string& out) {
  // Two spaces for each level. The closing newline is added after the escaping, so it stays a real
  // line break, which renderedLines splits at.
  out.append(2 * depth, ' ');
  out += internal::escapeControls(line);
  out += '\n';
}

// `depth` is a copy, so raising it indents only what lies inside this view. A view with no line of
// its own does not raise it: under a heading at depth 0, the children of a silent root view are
// written at depth 1.
void renderView(const View& view, int depth, std::string& out) {
  if (!isShown(view)) return;
  if (ViewController* controller = view.viewController()) {
    std::string heading = controller->renderedLine();
    if (!heading.empty()) writeLine(depth++, heading, out);
  }
  std::string own = view.renderedLine();
  if (!own.empty()) {
    if (!view.accessibilityIdentifier().empty()) own += " #" + view.accessibilityIdentifier();
    writeLine(depth++, own, out);
  }
  for (const auto& sublayer : view.layer().sublayers()) {
    std::string line = sublayer->renderedLine();
    if (!line.empty()) writeLine(depth, line, out);
  }
  // A navigation bar is drawn above its screen but read first: it sits at the top.
  for (const auto& child : view.subviews()) {
    if (dynamic_cast<const NavigationBar*>(child.get())) renderView(*child, depth, out);
  }
  for (const auto& child : view.subviews()) {
    // The second pass leaves out the bars already written; the other children keep their subview
    // order.
    if (!dynamic_cast<const NavigationBar*>(child.get())) renderView(*child, depth, out);
  }
}

}  // namespace

// Layout runs before anything is read from the tree. A window that is not shown gives "", without
// keyboard or haptic lines.
std::string render(Window& window, HapticLines haptics) {
  window.layoutIfNeeded();
  std::string out;
  if (!isShown(window)) return out;
  const auto& layers = window.subviews();
  // Layers are written from bottom to top, starting with the lowest one not covered.
  for (size_t i = internal::firstVisibleLayer(window); i < layers.size(); ++i) renderView(*layers[i], 0, out);
  if (Keyboard::isVisible()) out += "keyboard\n";
  if (haptics == HapticLines::leftOut) return out;
  std::vector<device::Record> played = device::Device::current().records(haptica::kRecordKind);
  // Starts at the driver's mark: with five records and a mark of 3, records 3 and 4 are written.
  for (size_t i = internal::hapticsSeenByDriver(); i < played.size(); ++i) {
    out += "haptic " + played[i].details.value("haptic", std::string()) + "\n";
  }
  return out;
}

namespace {

// The lines a view renders, unindented, at most `limit` of them; whether there were more.
std::vector<std::string> renderedLines(const View& view, size_t limit, bool& more) {
  std::string rendered;
  renderView(view, 0, rendered);
  std::vector<std::string> lines;
  more = false;
  for (size_t start = 0; start < rendered.size();) {
    size_t end = rendered.find('\n', start);
    if (end == std::string::npos) end = rendered.size();
    const size_t text = rendered.find_first_not_of(' ', start);
    // On a line of spaces the search stops at the newline or finds nothing, so `text` is not below
    // `end` and the line is skipped.
    if (text < end) {
      // Tested only when another line is at hand, so exactly `limit` lines leave `more` false and
      // one further line sets it.
      if (lines.size() == limit) {
        more = true;
        break;
      }
      lines.push_back(rendered.substr(text, end - text));
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

// With a limit of 2, the lines a, b and c give "a, b, ...".
std::string summarize(const View& view, size_t limit) {
  bool more = false;
  std::string summary;
  for (const std::string& line : renderedLines(view, limit, more)) summary += (summary.empty() ? "" : ", ") + line;
  return more ? summary + ", ..." : summary;
}

// Falls back to the layout name when the view renders nothing, as a hidden one does.
std::string headline(const View& view) {
  bool more = false;
  std::vector<std::string> lines = renderedLines(view, 1, more);
  return lines.empty() ? view.layoutName() : lines.front();
}

std::string orientationName(InterfaceOrientation orientation) {
  switch (orientation) {
    case InterfaceOrientation::portrait: return "portrait";
    case InterfaceOrientation::portraitUpsideDown: return "upside-down";
    case InterfaceOrientation::landscapeLeft: return "landscape-left";
    case InterfaceOrientation::landscapeRight: return "landscape-right";
    case InterfaceOrientation::unknown: break;
  }
  // Also reached by a value outside the enumeration.
  return "unknown";
}

// Without a window there is no orientation line either. An unknown orientation counts as turned
// and gives "orientation unknown".
std::string renderScreen(HapticLines haptics) {
  auto window = Application::shared().topWindow();
  if (!window) return "";
  const InterfaceOrientation orientation = Application::shared().statusBarOrientation();
  const std::string turned =
      orientation == InterfaceOrientation::portrait ? "" : "orientation " + orientationName(orientation) + "\n";
  return turned + render(*window, haptics);
}

}  // namespace ui
