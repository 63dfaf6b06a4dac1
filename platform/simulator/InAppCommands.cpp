// In-app messages: the app asks for no in-app message on its own, so the device tool asks the push
// library by class name, as a caller of its interface would.

#include "platform/device/Device.h"
#include "platform/objc/Registry.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

// The device's record of each card label the tool asked for in this launch.
constexpr const char* kCardRecord = "inapp-card";

void askPushLibrary(const std::string& selector, const objc::Arguments& arguments) {
  std::shared_ptr<const objc::Class> notivo = objc::lookUpClass("Notivo");
  if (!notivo || !notivo->respondsToSelector(selector)) throw CommandError("the app has no in-app messages");
  notivo->perform(selector, arguments);
}

// The push library takes each card label once a launch and passes over a repeat in silence, so a
// repeat is answered here.
std::string askForCard(const std::string& label) {
  device::Device& device = device::Device::current();
  for (const device::Record& asked : device.records(kCardRecord)) {
    if (asked.details.value("label", std::string()) == label) {
      return "the card of " + oneLine(label) +
             " was asked for already in this launch, and the push library takes a label once a launch: nothing asked\n";
    }
  }
  askPushLibrary("addCardMessageWithLabel:", {label});
  device.record(kCardRecord, {{"label", label}});
  return "asked the push library for the card of " + oneLine(label) + "\n";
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
