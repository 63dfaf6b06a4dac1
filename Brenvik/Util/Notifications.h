#pragma once

namespace brenvik {

// Posted after a successful reload of the safety blocker; the Filter tab reloads on it.
inline constexpr const char* kBlockFilterChangedNotification = "BlockFilterChangedNotification";
// The Home tab reloads its tiles on it.
inline constexpr const char* kBlockExtSwitcherChangedNotification = "BlockExtSwitcherChangedNotification";

}  // namespace brenvik
