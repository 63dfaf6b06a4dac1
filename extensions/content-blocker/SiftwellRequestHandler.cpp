#include "extensions/content-blocker/SiftwellRequestHandler.h"

#include <filesystem>
#include <optional>

#include "Brenvik/Util/RulesDirectory.h"
#include "platform/extension/NSExtensionItem.h"
#include "platform/extension/NSItemProvider.h"
#include "platform/foundation/Log.h"

namespace {

// Differs between the six builds of this source.
constexpr const char* kRuleFileName = BRENVIK_RULE_FILE;

}  // namespace

void SiftwellRequestHandler::beginRequest(std::shared_ptr<extension::NSExtensionContext> context) {
  std::optional<std::filesystem::path> ruleFile = brenvik::rulesDirectoryURL();
  if (ruleFile) *ruleFile /= kRuleFileName;

  extension::NSExtensionItem item;
  // Without the file there is nothing to attach; Safari answers the empty item with an error.
  if (auto attachment = extension::NSItemProvider::contentsOf(ruleFile)) item.setAttachments({attachment});

  // An extension's standard output is the device's log.
  context->completeRequest({std::move(item)},
                           [](bool expired) { foundation::logLine(expired ? "finish: true" : "finish: false"); });
}

BRENVIK_EXTENSION_PRINCIPAL_CLASS(SiftwellRequestHandler)
