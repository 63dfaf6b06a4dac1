#pragma once

#include <nlohmann/json.hpp>

namespace brenvik {

// Shows a remote notification's payload as an alert 1.0 s after it arrives: "title" (optional),
// the message "content", a "cancel" button (optional) and an "ok" button that opens "link"
// (optional). A payload without string values for "content" and "ok" is ignored; values of other
// kinds count as absent.
void handleRemoteNotification(const nlohmann::json& userInfo);

}  // namespace brenvik
