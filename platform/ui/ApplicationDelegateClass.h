#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objc/Class.h"
#include "platform/ui/Application.h"

namespace ui {

// The remote-notification callbacks of an app delegate, as the object runtime names them, with
// their arguments there: the application ("UIApplication"), then the token as data, the error's
// text, the payload as a dictionary, and the completion handler as a block taking the fetch
// result's raw value (0 new data, 1 no data, 2 failed).
inline constexpr std::string_view kDidRegisterForRemoteNotificationsSelector =
    "application:didRegisterForRemoteNotificationsWithDeviceToken:";
inline constexpr std::string_view kDidFailToRegisterForRemoteNotificationsSelector =
    "application:didFailToRegisterForRemoteNotificationsWithError:";
inline constexpr std::string_view kDidReceiveRemoteNotificationSelector = "application:didReceiveRemoteNotification:";
inline constexpr std::string_view kDidReceiveRemoteNotificationWithCompletionSelector =
    "application:didReceiveRemoteNotification:fetchCompletionHandler:";

// An app delegate's runtime class: `name` under "UIResponder", answering each of `selectors` (of
// the four above) with a method that calls the delegate's C++ member for that callback. Register
// it by name and construct the delegate with that name:
//
//   const objc::ClassRegistrar kAppDelegateClass(ui::applicationDelegateClass(
//       "AppDelegate", {ui::kDidRegisterForRemoteNotificationsSelector}));
//   AppDelegate::AppDelegate() : ui::ApplicationDelegate("AppDelegate") {}
//
// A selector that is not one of the four is a programming error: std::invalid_argument. A method
// sent to an instance that stands for no delegate, or given arguments of the wrong kind, does
// nothing but write a log line.
objc::Class applicationDelegateClass(std::string name, const std::vector<std::string_view>& selectors);

// The completion handler as the block the runtime passes; nil without one.
objc::Value fetchCompletionBlock(std::function<void(BackgroundFetchResult)> completionHandler);

}  // namespace ui
