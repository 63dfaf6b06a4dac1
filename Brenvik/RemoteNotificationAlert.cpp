/*
 * Turns a push payload into a delayed alert. handleRemoteNotification reads the fields at once and
 * gives up before scheduling anything if a required one is missing; the delayed block then builds
 * the alert from its own copies. The link is judged only when the confirming button is chosen.
 */
#include "Brenvik/RemoteNotificationAlert.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Hollin/UtilScreen.h"
#include "platform/device/SystemVersion.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/URLText.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

namespace brenvik {
namespace {

constexpr double kAlertDelay = 1.0;

std::optional<std::string> stringValue(const nlohmann::json& payload, const char* key) {
  auto found = payload.find(key);
  if (found == payload.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

void openLink(const std::optional<std::string>& link) {
  // Text that is no URL stops here, before the system is asked about it. On systems below 10.0 the
  // link is dropped even if canOpenURL accepts it.
  if (!link || !foundation::isURLText(*link)) return;
  ui::Application& application = ui::Application::shared();
  if (application.canOpenURL(*link) && device::systemVersionAtLeast("10.0")) application.open(*link);
}

}  // namespace

void handleRemoteNotification(const nlohmann::json& userInfo) {
  if (!userInfo.is_object()) return;
  std::optional<std::string> content = stringValue(userInfo, "content");
  std::optional<std::string> ok = stringValue(userInfo, "ok");
  if (!content || !ok) return;
  std::optional<std::string> title = stringValue(userInfo, "title");
  std::optional<std::string> cancel = stringValue(userInfo, "cancel");
  std::optional<std::string> link = stringValue(userInfo, "link");

  // Captures by value, since `userInfo` is a reference that may be gone when the block runs.
  // `content` and `ok` were checked above, so dereferencing them in the block is valid.
  dispatch::Queue::main()->asyncAfter(kAlertDelay, [=] {
    auto alert = std::make_shared<ui::AlertController>(title.value_or(""), *content, ui::AlertControllerStyle::alert);
    // Added before the confirming action, so that one is last with or without a cancel button. It
    // has no handler: cancelling opens nothing.
    if (cancel) alert->addAction(std::make_shared<ui::AlertAction>(*cancel, ui::AlertActionStyle::cancel));
    alert->addAction(std::make_shared<ui::AlertAction>(*ok, ui::AlertActionStyle::defaultStyle,
                                                       [link](ui::AlertAction&) { openLink(link); }));
    // Looked up when the delay ends, so the alert goes to the controller on top then, not at
    // arrival.
    hollin::Util::topViewController()->present(alert, true);
  });
}

}  // namespace brenvik
