/*
 * Runs a content blocker's extension, compiles the rule file it answers with and reports the
 * outcome to the settings object. requestRules reduces the extension's answer to file bytes or an
 * error; loadContentBlockerRules hands those bytes to ContentRuleCompiler and records either an
 * error or a rule count. switchContentBlocker changes the setting first and loads only when
 * turning on.
 */
#include "platform/safari/ContentBlockerLoading.h"

#include <vector>

#include "platform/extension/ExtensionHost.h"
#include "platform/foundation/Log.h"
#include "platform/safari/ContentRuleCompiler.h"
#include "platform/safari/SFSiftwellManager.h"
#include "platform/safari/SafariSettings.h"

namespace safari {
namespace {

// The rule file the extension attached to its answer, or the reason there is none.
foundation::Result<std::string> requestRules(const std::string& bundleIdentifier) {
  extension::RequestResult result =
      extension::performRequest(bundleIdentifier, extension::ExtensionPoint::contentBlocker, {});
  switch (result.status) {
    case extension::RequestResult::Status::notFound:
      return sfError(SFErrorCode::noExtensionFound);
    case extension::RequestResult::Status::loadFailed:
      // The detail goes only to the log; the caller gets the same error as for notCompleted.
      foundation::logLine("cannot load " + bundleIdentifier + ": " + result.detail);
      return sfError(SFErrorCode::loadingInterrupted);
    case extension::RequestResult::Status::notCompleted:
      return sfError(SFErrorCode::loadingInterrupted);
    case extension::RequestResult::Status::completed:
      break;
  }
  // The first non-null attachment over all items wins; later ones are ignored.
  for (const extension::NSExtensionItem& item : result.items) {
    for (const auto& attachment : item.attachments()) {
      if (attachment) return attachment->data();
    }
  }
  return sfError(SFErrorCode::noAttachmentFound);
}

}  // namespace

std::optional<foundation::Error> loadContentBlockerRules(SafariSettings& settings, const std::string& bundleIdentifier) {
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
  // Only the count and the source text are passed on; the compiled rules are dropped on return.
  settings.recordLoadedRules(bundleIdentifier, compiled.value().size(), rules.value());
  return std::nullopt;
}

bool switchContentBlocker(SafariSettings& settings, const std::string& bundleIdentifier, bool enabled) {
  if (!settings.setEnabled(bundleIdentifier, enabled)) return false;
  // The load's error is discarded because loadContentBlockerRules has already recorded it, and the
  // switch itself succeeded.
  if (enabled) static_cast<void>(loadContentBlockerRules(settings, bundleIdentifier));
  return true;
}

}  // namespace safari
