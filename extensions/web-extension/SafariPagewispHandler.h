#pragma once

#include <memory>

#include "platform/extension/NSExtensionRequestHandling.h"

// Answers the web extension's native messages from the settings the application keeps in the
// app-group defaults.
class SafariPagewispHandler : public extension::NSExtensionRequestHandling {
 public:
  void beginRequest(std::shared_ptr<extension::NSExtensionContext> context) override;
};
