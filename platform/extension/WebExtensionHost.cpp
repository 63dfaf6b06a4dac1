#include "platform/extension/WebExtensionHost.h"

#include "platform/extension/SFExtensionMessageKey.h"

namespace extension {

NativeMessageReply sendNativeMessage(const std::string& bundleIdentifier, const nlohmann::json& message) {
  NSExtensionItem request;
  request.setUserInfo(nlohmann::json{{SFExtensionMessageKey, message}});
  RequestResult result = performRequest(bundleIdentifier, ExtensionPoint::webExtension, {std::move(request)});
  NativeMessageReply reply{result.status, std::nullopt, std::move(result.detail)};
  if (result.status != RequestResult::Status::completed || result.items.empty()) return reply;
  const std::optional<nlohmann::json>& userInfo = result.items.front().userInfo();
  if (userInfo && userInfo->is_object()) {
    auto it = userInfo->find(SFExtensionMessageKey);
    if (it != userInfo->end()) reply.message = *it;
  }
  return reply;
}

}  // namespace extension
