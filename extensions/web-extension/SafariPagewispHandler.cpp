/*
 * Answers one native message per request: the message is taken from the first input item, its
 * "cmd" picks a branch, and the reply item goes back through completeRequest(). A request without
 * a usable message or command, or with a value that cannot be written as JSON, returns early and
 * is never completed. An unknown command is completed with an empty item instead.
 */
#include "extensions/web-extension/SafariPagewispHandler.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Brenvik/Util/RulesDirectory.h"
#include "platform/extension/NSExtensionItem.h"
#include "platform/extension/SFExtensionMessageKey.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using extension::NSExtensionItem;
using extension::SFExtensionMessageKey;

// The message of the first input item: a non-empty JSON object, or nothing.
const nlohmann::json* incomingMessage(const extension::NSExtensionContext& context) {
  if (context.inputItems().empty()) return nullptr;
  const std::optional<nlohmann::json>& userInfo = context.inputItems().front().userInfo();
  if (!userInfo || !userInfo->is_object()) return nullptr;
  auto message = userInfo->find(SFExtensionMessageKey);
  if (message == userInfo->end() || !message->is_object() || message->empty()) return nullptr;
  // Points into the item's user info, so it is valid only as long as that item is.
  return &*message;
}

// Gives the reply the JSON text of `value` as its data; false when `value` cannot be written.
bool setReplyData(NSExtensionItem& reply, const nlohmann::json& value) {
  foundation::Result<std::string> text = foundation::JSONSerialization::dataWithJSONObject(value);
  if (!text.ok()) return false;
  // The value travels as JSON text inside a string, not as a nested object: version 3 is sent as
  // {"data": "{\"rules_version\":3}"} under the message key.
  reply.setUserInfo(nlohmann::json{{SFExtensionMessageKey, {{"data", std::move(text).value()}}}});
  return true;
}

}  // namespace

void SafariPagewispHandler::beginRequest(std::shared_ptr<extension::NSExtensionContext> context) {
  std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::suite(brenvik::kAppGroupIdentifier);
  const nlohmann::json* message = incomingMessage(*context);
  if (!message) return;
  auto cmd = message->find("cmd");
  // get_ref() below throws when the value is not a string, so the type is checked first.
  if (cmd == message->end() || !cmd->is_string()) return;
  const std::string& command = cmd->get_ref<const std::string&>();

  NSExtensionItem reply;
  if (command == "get_rules") {
    // Nothing stored, or no suite: the reply carries no data.
    std::optional<nlohmann::json> rules = defaults ? defaults->dictionaryForKey("get_rules") : std::nullopt;
    if (rules && !setReplyData(reply, *rules)) return;
  } else if (command == "tagit") {
    reply.setUserInfo(nlohmann::json{{SFExtensionMessageKey, {{"data", R"({"rules_version":"w"})"}}}});
  } else if (command == "ping") {
    // A counter that was never stored is reported as 0, whereas a missing suite is reported as
    // null.
    nlohmann::json version = defaults ? nlohmann::json(defaults->integerForKey("rulesVersionNumber")) : nullptr;
    if (!setReplyData(reply, {{"rules_version", version}})) return;
  }
  // Also reached by unknown commands and by get_rules with nothing stored; their reply has no user
  // info.
  context->completeRequest({std::move(reply)});
}

BRENVIK_EXTENSION_PRINCIPAL_CLASS(SafariPagewispHandler)
