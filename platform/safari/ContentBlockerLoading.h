#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace safari {

class SafariSettings;

// Safari's loading of one content blocker's rules: it runs the blocker's extension, compiles the
// rule file the extension attaches and keeps the outcome in `settings` (the rule count, or the
// error with the rules loaded before kept). A reload request does this, and so does turning the
// blocker on. Runs the extension on the calling thread. Errors are those of
// SFSiftwellManager::reloadSiftwell.
std::optional<foundation::Error> loadContentBlockerRules(SafariSettings& settings, const std::string& bundleIdentifier);

// The user turns a content blocker on or off in Safari's settings. Turned on, Safari loads its rules
// at once (loadContentBlockerRules). False, changing nothing, when there is no such content blocker.
bool switchContentBlocker(SafariSettings& settings, const std::string& bundleIdentifier, bool enabled);

}  // namespace safari
