/*
 * Takes a request through finding the plug-in, creating its principal object and collecting the
 * returned items, with a separate status for each way it can stop.
 */
#include "platform/extension/ExtensionHost.h"

#include <memory>

#include "platform/foundation/Bundle.h"

namespace extension {

RequestResult performRequest(const std::string& bundleIdentifier, ExtensionPoint extensionPoint,
                             std::vector<NSExtensionItem> inputItems) {
  std::optional<PlugIn> plugIn = findPlugIn(foundation::Bundle::main().bundlePath(), bundleIdentifier);
  // A matching identifier with a different extension point also counts as not found.
  if (!plugIn || plugIn->extensionPoint != extensionPoint) return {RequestResult::Status::notFound, {}, {}};
  std::string error;
  std::unique_ptr<NSExtensionRequestHandling> principal = makePrincipalObject(*plugIn, &error);
  if (!principal) return {RequestResult::Status::loadFailed, {}, error};
  auto context = std::make_shared<NSExtensionContext>(std::move(inputItems));
  principal->beginRequest(context);
  // Ends the request as soon as beginRequest returns; an extension that keeps the context and
  // completes it later finds it expired.
  std::optional<std::vector<NSExtensionItem>> items = context->end();
  if (!items) return {RequestResult::Status::notCompleted, {}, {}};
  return {RequestResult::Status::completed, std::move(*items), {}};
}

}  // namespace extension
