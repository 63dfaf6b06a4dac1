#pragma once

#include <memory>

#include "platform/extension/NSExtensionRequestHandling.h"

// Hands Safari the rule file that the application wrote for this content blocker.
class SiftwellRequestHandler : public extension::NSExtensionRequestHandling {
 public:
  void beginRequest(std::shared_ptr<extension::NSExtensionContext> context) override;
};
