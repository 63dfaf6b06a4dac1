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
#include "platform/ui/internal/Quote.h"

namespace ui {
namespace {

bool isShown(const View& view) { return !view.isHidden() && view.alpha() > 0.01; }

// Unquoted parts, such as image names and identifiers, may come from outside too.
void writeLine(int depth, const std::string& line, std::string& out) {
  out.append(2 * depth, ' ');
  out += internal::escapeControls(line);
  out += '\n';
}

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
    if (!dynamic_cast<const NavigationBar*>(child.get())) renderView(*child, depth, out);
  }
}

// The window's subviews from the last one that hides everything beneath it.
size_t firstVisibleLayer(const Window& window) {
  const auto& layers = window.subviews();
  for (size_t i = layers.size(); i-- > 0;) {
    ViewController* controller = layers[i]->viewController();
    if (!controller || !isShown(*layers[i])) continue;
    bool presented = controller->presentingViewController() != nullptr;
    if (!presented || !controller->showsPresentingContent()) return i;
  }
  return 0;
}

}  // namespace

std::string render(Window& window, HapticLines haptics) {
  window.layoutIfNeeded();
  std::string out;
  if (!isShown(window)) return out;
  const auto& layers = window.subviews();
  for (size_t i = firstVisibleLayer(window); i < layers.size(); ++i) renderView(*layers[i], 0, out);
  if (Keyboard::isVisible()) out += "keyboard\n";
  if (haptics == HapticLines::leftOut) return out;
  std::vector<device::Record> played = device::Device::current().records(haptica::kRecordKind);
  for (size_t i = internal::hapticsSeenByDriver(); i < played.size(); ++i) {
    out += "haptic " + played[i].details.value("haptic", std::string()) + "\n";
  }
  return out;
}

std::string summarize(const View& view, size_t limit) {
  std::string rendered;
  renderView(view, 0, rendered);
  std::string summary;
  size_t count = 0;
  for (size_t start = 0; start < rendered.size();) {
    size_t end = rendered.find('\n', start);
    if (end == std::string::npos) end = rendered.size();
    const size_t text = rendered.find_first_not_of(' ', start);
    if (text < end) {
      if (count == limit) return summary + ", ...";
      summary += (count++ == 0 ? "" : ", ") + rendered.substr(text, end - text);
    }
    start = end + 1;
  }
  return summary;
}

std::string renderScreen(HapticLines haptics) {
  auto window = Application::shared().topWindow();
  return window ? render(*window, haptics) : std::string();
}

}  // namespace ui
