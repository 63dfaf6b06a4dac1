#pragma once

namespace brenvik {

// Keys of the app group's user-defaults suite, which the web extension reads.

// The web extension's feature dictionary, seeded from the shipped "Rules100.json".
inline constexpr const char* kGetRulesKey = "get_rules";
// Its two user-switchable entries, and the group flags that remember the user's choice.
inline constexpr const char* kShowMoreStatusKey = "showMoreStatus";
inline constexpr const char* kJumpAppStatusKey = "jumpAppStatus";
inline constexpr const char* kExpandWebPageEnabledKey = "isExpandWebPageEnabled";
inline constexpr const char* kAntiJumpEnabledKey = "isAntiJumpEnabled";
// Raised on every change of the feature dictionary.
inline constexpr const char* kRulesVersionNumberKey = "rulesVersionNumber";

}  // namespace brenvik
