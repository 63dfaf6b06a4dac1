// The app's screen and life cycle: what a person sees and does with the phone in hand.

#include <cmath>
#include <functional>

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace simulator::internal {
namespace {

constexpr double kLongestWait = 3600;

// Runs a driver action, reporting what it could not find as a command error.
std::string drive(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
  return "";
}

}  // namespace

double parseSeconds(const std::string& word) {
  size_t used = 0;
  double seconds = -1;
  try {
    seconds = std::stod(word, &used);
  } catch (const std::exception&) {
  }
  if (used != word.size() || !std::isfinite(seconds) || seconds < 0 || seconds > kLongestWait) {
    throw CommandError("expected seconds between 0 and 3600, not '" + word + "'");
  }
  return seconds;
}

CommandGroup screenCommands() {
  return {
      {"screen", {.needsApp = true, .run = [](const Words&, const auto&) { return ui::renderScreen(); }}},
      {"tap",
       {.arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) { return drive([&] { ui::driver::tap(a[0]); }); }}},
      {"toggle",
       {.arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) { return drive([&] { ui::driver::toggle(a[0]); }); }}},
      {"type",
       {.arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) {
          return drive([&] { ui::driver::typeIntoFirstResponder(a[0]); });
        }}},
      {"wait",
       {.arguments = 1, .needsApp = true,
        .check = [](const Words& a) { parseSeconds(a[0]); },
        .run = [](const Words& a, const auto&) {
          device::Device::current().dispatch().runFor(parseSeconds(a[0]));
          return std::string();
        }}},
      {"background",
       {.needsApp = true, .run = [](const Words&, const auto&) {
          ui::Application::shared().enterBackground();
          return std::string();
        }}},
      {"foreground",
       {.needsApp = true, .run = [](const Words&, const auto&) {
          ui::Application::shared().enterForeground();
          return std::string();
        }}},
  };
}

}  // namespace simulator::internal
