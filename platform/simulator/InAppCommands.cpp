// In-app messages: the app asks for no in-app message on its own, so the device tool asks the push
// library by class name, as a caller of its interface would.

#include <string_view>
#include <vector>

#include "platform/device/Device.h"
#include "platform/foundation/Log.h"
#include "platform/objc/Registry.h"
#include "platform/simulator/Settle.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

// The device's record of each card label the tool asked for in this launch.
constexpr const char* kCardRecord = "inapp-card";
// How the log manager writes the push library's errors.
constexpr std::string_view kPushLibraryError = "OstrelPush error ";

size_t overlaysShown(const device::Device& device) {
  size_t shown = 0;
  for (const device::Record& overlay : device.records("overlay")) shown += overlay.details.value("action", "") == "shown";
  return shown;
}

void askPushLibrary(const std::string& selector, const objc::Arguments& arguments) {
  std::shared_ptr<const objc::Class> notivo = objc::lookUpClass("Notivo");
  if (!notivo || !notivo->respondsToSelector(selector)) throw CommandError("the app has no in-app messages");
  notivo->perform(selector, arguments);
}

// The push library takes each card label once a launch and passes over a repeat in silence, so a
// repeat is answered here. The card comes, or fails, once the app settles; a failure is only in
// the log, so the answer names the push library's errors logged meanwhile.
std::string askForCard(const std::string& label) {
  device::Device& device = device::Device::current();
  for (const device::Record& asked : device.records(kCardRecord)) {
    if (asked.details.value("label", std::string()) == label) {
      return "the card of " + oneLine(label) +
             " was asked for already in this launch, and the push library takes a label once a launch: nothing asked\n";
    }
  }
  const std::string asked = "asked the push library for the card of " + oneLine(label);
  const size_t overlaysBefore = overlaysShown(device);
  std::vector<std::string> errors;  // the tap's calls come one at a time and end with it
  {
    const foundation::ScopedLogTap tap([&](std::string_view line) {
      if (line.starts_with(kPushLibraryError)) errors.emplace_back(line.substr(kPushLibraryError.size()));
    });
    askPushLibrary("addCardMessageWithLabel:", {label});
    device.record(kCardRecord, {{"label", label}});
    settle(device);
  }
  if (overlaysShown(device) > overlaysBefore) return asked + "\n";
  if (errors.empty()) return asked + ": no card came, and the push library logged no failure\n";
  std::string failures;
  for (const std::string& error : errors) failures += (failures.empty() ? "" : "; ") + error;
  throw CommandError(asked + ", and no card came: " + failures);
}

}  // namespace

CommandGroup inAppCommands() {
  return {
      {"inapp launch",
       {.usage = {{"inapp launch", "the app asks the push library for its launch-screen message"}},
        .needsApp = true, .run = [](const Words&, const auto&) {
          askPushLibrary("addLaunchMessage", {});
          return std::string("asked the push library for the launch-screen message\n");
        }}},
      {"inapp card",
       {.usage = {{"inapp card LABEL", "the app asks the push library for the card of LABEL, once a launch"}},
        .arguments = 1, .needsApp = true,
        .check = [](const Words& a) {
          if (a[0].empty()) throw CommandError("inapp card takes a label that is not empty");
        },
        .run = [](const Words& a, const auto&) { return askForCard(a[0]); }}},
  };
}

}  // namespace simulator::internal
