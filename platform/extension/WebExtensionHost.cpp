/*
 * Wraps a JSON message in the user info of one extension item, runs it as a web extension request
 * and unwraps the answer the same way. Status and detail are passed on whatever the outcome.
 */
#include "platform/extension/WebExtensionHost.h"

#include "platform/extension/SFExtensionMessageKey.h"
#include "platform/foundation/JSONSerialization.h"

namespace extension {

NativeMessageReply sendNativeMessage(const std::string& bundleIdentifier, const nlohmann::json& message) {
  // Deeper messages are malformed: left unanswered before anything copies them.
  if (!foundation::JSONSerialization::isWithinMaxDepth(message)) {
    return {RequestResult::Status::notCompleted, std::nullopt, "message nested too deeply"};
  }
  NSExtensionItem request;
  request.setUserInfo(nlohmann::json{{SFExtensionMessageKey, message}});
  RequestResult result = performRequest(bundleIdentifier, ExtensionPoint::webExtension, {std::move(request)});
  NativeMessageReply reply{result.status, std::nullopt, std::move(result.detail)};
  if (result.status != RequestResult::Status::completed || result.items.empty()) return reply;
  // Just the first item is looked at. If its user info is no object or lacks the key, the reply
  // stays completed but without a message.
  const std::optional<nlohmann::json>& userInfo = result.items.front().userInfo();
  if (userInfo && userInfo->is_object()) {
    auto it = userInfo->find(SFExtensionMessageKey);
    if (it != userInfo->end()) reply.message = *it;
  }
  return reply;
}

}  // namespace extension
