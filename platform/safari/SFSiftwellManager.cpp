#include "platform/safari/SFSiftwellManager.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/extension/ExtensionHost.h"
#include "platform/foundation/Log.h"
#include "platform/safari/ContentRuleCompiler.h"
#include "platform/safari/SafariSettings.h"

namespace safari {
namespace {

foundation::Error safariError(SFErrorCode code) {
  long value = static_cast<long>(code);
  return {SFErrorDomain, value,
          "The operation couldn\u2019t be completed. (" + std::string(SFErrorDomain) + " error " +
              std::to_string(value) + ".)"};
}

// The rule file the extension attached to its answer, or the reason there is none.
foundation::Result<std::string> requestRules(const std::string& bundleIdentifier) {
  extension::RequestResult result =
      extension::performRequest(bundleIdentifier, extension::ExtensionPoint::contentBlocker, {});
  switch (result.status) {
    case extension::RequestResult::Status::notFound:
      return safariError(SFErrorCode::noExtensionFound);
    case extension::RequestResult::Status::loadFailed:
      foundation::logLine("cannot load " + bundleIdentifier + ": " + result.detail);
      return safariError(SFErrorCode::loadingInterrupted);
    case extension::RequestResult::Status::notCompleted:
      return safariError(SFErrorCode::loadingInterrupted);
    case extension::RequestResult::Status::completed:
      break;
  }
  for (const extension::NSExtensionItem& item : result.items) {
    for (const auto& attachment : item.attachments()) {
      if (attachment) return attachment->data();
    }
  }
  return safariError(SFErrorCode::noAttachmentFound);
}

std::optional<foundation::Error> reload(SafariSettings& settings, const std::string& bundleIdentifier) {
  foundation::Result<std::string> rules = requestRules(bundleIdentifier);
  if (!rules.ok()) {
    settings.recordReloadError(bundleIdentifier, rules.error());
    return rules.error();
  }
  foundation::Result<std::vector<ContentRule>> compiled = ContentRuleCompiler::compile(rules.value());
  if (!compiled.ok()) {
    settings.recordReloadError(bundleIdentifier, compiled.error());
    return compiled.error();
  }
  settings.recordLoadedRules(bundleIdentifier, compiled.value().size(), rules.value());
  return std::nullopt;
}

}  // namespace

void SFSiftwellManager::reloadSiftwell(const std::string& bundleIdentifier, ReloadCompletion completion) {
  SafariSettings settings(device::Device::current());
  dispatch::Queue::global()->async([settings, bundleIdentifier, completion = std::move(completion)]() mutable {
    std::optional<foundation::Error> error = reload(settings, bundleIdentifier);
    if (completion) completion(std::move(error));
  });
}

void SFSiftwellManager::getStateOfSiftwell(const std::string& bundleIdentifier, StateCompletion completion) {
  SafariSettings settings(device::Device::current());
  dispatch::Queue::global()->async([settings, bundleIdentifier, completion = std::move(completion)] {
    std::optional<ContentBlockerStatus> status = settings.contentBlocker(bundleIdentifier);
    if (!completion) return;
    if (status) {
      completion(SFSiftwellState(status->enabled), std::nullopt);
    } else {
      completion(std::nullopt, safariError(SFErrorCode::noExtensionFound));
    }
  });
}

}  // namespace safari
