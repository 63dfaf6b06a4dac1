#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/extension/ExtensionHost.h"

namespace extension {

struct NativeMessageReply {
  RequestResult::Status status;
  // The message under SFExtensionMessageKey in the reply's user info; absent when the reply
  // carries none.
  std::optional<nlohmann::json> message;
  std::string detail;
};

// Sends a native message to the web extension `bundleIdentifier` of the main bundle, as Safari
// does for the extension's script, and returns its reply. A message nested deeper than the
// platform's JSON limit never reaches the extension and is not answered.
NativeMessageReply sendNativeMessage(const std::string& bundleIdentifier, const nlohmann::json& message);

}  // namespace extension
