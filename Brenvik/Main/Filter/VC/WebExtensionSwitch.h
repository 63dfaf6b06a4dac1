#pragma once

#include <cstdint>

namespace foundation {
class UserDefaults;
}

namespace brenvik {

// The two features of the web extension that the user switches.
enum class WebExtensionFeature { expandWebPage, antiJump };

// Stores the feature's state where the web extension reads it: the feature's entry of "get_rules"
// (the other entries kept; an absent or malformed dictionary starts empty), the feature's group
// flag, and "rulesVersionNumber" as `version` + 1 (1 after the largest value).
void storeWebExtensionFeature(foundation::UserDefaults& defaults, WebExtensionFeature feature, bool isOn,
                              int64_t version);

// `version` + 1, wrapping to 1 after the largest value.
int64_t nextRulesVersion(int64_t version);

}  // namespace brenvik
