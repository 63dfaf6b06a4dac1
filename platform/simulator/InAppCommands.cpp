// In-app messages: the app asks for no in-app message on its own, so the device tool asks the push
// library by class name, as a caller of its interface would.

#include "platform/objc/Registry.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

std::string askPushLibrary(const std::string& selector, const objc::Arguments& arguments) {
  std::shared_ptr<const objc::Class> notivo = objc::lookUpClass("Notivo");
  if (!notivo || !notivo->respondsToSelector(selector)) throw CommandError("the app has no in-app messages");
  notivo->perform(selector, arguments);
  return "";
}

}  // namespace

CommandGroup inAppCommands() {
  return {
      {"inapp launch",
       {.usage = {{"inapp launch", "the app asks the push library for its launch-screen message"}},
        .needsApp = true, .run = [](const Words&, const auto&) { return askPushLibrary("addLaunchMessage", {}); }}},
      {"inapp card",
       {.usage = {{"inapp card LABEL", "the app asks the push library for the card of LABEL"}},
        .arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) { return askPushLibrary("addCardMessageWithLabel:", {a[0]}); }}},
  };
}

}  // namespace simulator::internal
