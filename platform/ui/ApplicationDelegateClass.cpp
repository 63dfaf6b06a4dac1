/*
 * Carries remote-notification messages from the object runtime to the C++ members of an
 * ApplicationDelegate. applicationDelegateClass puts a free function behind each requested
 * selector; when a message arrives, that function finds the delegate bound to the receiver, checks
 * the arguments and calls the matching virtual member. The functions hand over
 * Application::shared() and do not read the application in the first argument. A completion
 * handler crosses twice: fetchCompletionBlock wraps it as a block, and didReceiveWithCompletion
 * wraps that block as a function again, with the result travelling between them as an integer.
 */
#include "platform/ui/ApplicationDelegateClass.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/objc/BoundObject.h"
#include "platform/objc/Registry.h"

namespace ui {
namespace {

// The application itself in the runtime.
const objc::ClassRegistrar kApplicationClass(objc::Class("UIApplication").superclass("UIResponder"));

// The delegate the receiver stands for, or nullptr with a log line.
ApplicationDelegate* delegateOf(objc::Object& self, std::string_view selector) {
  ApplicationDelegate* delegate = objc::boundObject<ApplicationDelegate>(self);
  if (!delegate) {
    foundation::logLine("objc: " + std::string(selector) + " sent to " + self.objcClass().name() +
                        ", which stands for no app delegate");
  }
  return delegate;
}

void logWrongArgument(std::string_view selector, std::string_view expected) {
  foundation::logLine("objc: " + std::string(selector) + " needs " + std::string(expected) + "; nothing runs");
}

// Checks the range before the cast, so a call without arguments, a non-integer, or a number such
// as 7 gives nullopt instead of an enum value that does not exist. The upper bound relies on
// failed staying the last enumerator.
std::optional<BackgroundFetchResult> fetchResultFrom(const objc::Arguments& arguments) {
  const std::optional<std::int64_t> raw = arguments.empty() ? std::nullopt : arguments[0].integer();
  if (!raw || *raw < 0 || *raw > static_cast<std::int64_t>(BackgroundFetchResult::failed)) return std::nullopt;
  return static_cast<BackgroundFetchResult>(*raw);
}

objc::Value didRegister(objc::Object& self, const objc::Arguments& arguments) {
  ApplicationDelegate* delegate = delegateOf(self, kDidRegisterForRemoteNotificationsSelector);
  if (!delegate) return {};
  // The receiver and the selector are not counted: two arguments are the application and the
  // token. Testing the size first keeps the index in range.
  const std::optional<std::string> token = arguments.size() == 2 ? arguments[1].dataBytes() : std::nullopt;
  if (!token) {
    logWrongArgument(kDidRegisterForRemoteNotificationsSelector, "the token as data");
    return {};
  }
  delegate->didRegisterForRemoteNotificationsWithDeviceToken(Application::shared(),
                                                             std::vector<uint8_t>(token->begin(), token->end()));
  return {};
}

objc::Value didFail(objc::Object& self, const objc::Arguments& arguments) {
  ApplicationDelegate* delegate = delegateOf(self, kDidFailToRegisterForRemoteNotificationsSelector);
  if (!delegate) return {};
  const std::optional<std::string> error = arguments.size() == 2 ? arguments[1].text() : std::nullopt;
  if (!error) {
    logWrongArgument(kDidFailToRegisterForRemoteNotificationsSelector, "the error as text");
    return {};
  }
  delegate->didFailToRegisterForRemoteNotificationsWithError(Application::shared(), *error);
  return {};
}

// The delegate a receive callback goes to, or nullptr (with a log line) when there is none or the
// payload is not a dictionary.
ApplicationDelegate* receiverOf(objc::Object& self, std::string_view selector, const objc::Arguments& arguments,
                                std::size_t count) {
  ApplicationDelegate* delegate = delegateOf(self, selector);
  // A missing delegate has already been logged by delegateOf, so it skips this check and returns
  // as nullptr without a second line.
  if (delegate && (arguments.size() != count || !arguments[1].plist().is_object())) {
    logWrongArgument(selector, "the payload as a dictionary");
    return nullptr;
  }
  return delegate;
}

objc::Value didReceive(objc::Object& self, const objc::Arguments& arguments) {
  if (ApplicationDelegate* delegate = receiverOf(self, kDidReceiveRemoteNotificationSelector, arguments, 2)) {
    delegate->didReceiveRemoteNotification(Application::shared(), arguments[1].plist());
  }
  return {};
}

objc::Value didReceiveWithCompletion(objc::Object& self, const objc::Arguments& arguments) {
  ApplicationDelegate* delegate = receiverOf(self, kDidReceiveRemoteNotificationWithCompletionSelector, arguments, 3);
  if (!delegate) return {};
  std::function<void(BackgroundFetchResult)> completion;
  // Without a block the function stays empty, which the delegate member has to test before calling
  // it. The block is copied into the lambda, so the delegate may keep the completion and call it
  // after this method has returned.
  if (const objc::Block* block = arguments[2].block()) {
    completion = [block = *block](BackgroundFetchResult result) { block({static_cast<std::int64_t>(result)}); };
  }
  delegate->didReceiveRemoteNotification(Application::shared(), arguments[1].plist(), completion);
  return {};
}

}  // namespace

// The type strings list the return value, receiver and selector, then the arguments: "v@:@@@?" is
// void with two objects and a block. They must agree with what the function behind them reads. An
// empty selector list gives a class that answers none of the callbacks.
objc::Class applicationDelegateClass(std::string name, const std::vector<std::string_view>& selectors) {
  objc::Class objcClass(std::move(name));
  objcClass.superclass("UIResponder");
  for (std::string_view selector : selectors) {
    if (selector == kDidRegisterForRemoteNotificationsSelector) {
      objcClass.instanceMethod(std::string(selector), "v@:@@", didRegister);
    } else if (selector == kDidFailToRegisterForRemoteNotificationsSelector) {
      objcClass.instanceMethod(std::string(selector), "v@:@@", didFail);
    } else if (selector == kDidReceiveRemoteNotificationSelector) {
      objcClass.instanceMethod(std::string(selector), "v@:@@", didReceive);
    } else if (selector == kDidReceiveRemoteNotificationWithCompletionSelector) {
      objcClass.instanceMethod(std::string(selector), "v@:@@@?", didReceiveWithCompletion);
    } else {
      throw std::invalid_argument("no app delegate callback named " + std::string(selector));
    }
  }
  return objcClass;
}

objc::Value fetchCompletionBlock(std::function<void(BackgroundFetchResult)> completionHandler) {
  if (!completionHandler) return {};
  // Every call with a valid value runs the handler, so one that must run only once has to keep
  // count itself.
  return objc::Block([completionHandler = std::move(completionHandler)](const objc::Arguments& arguments) -> objc::Value {
    if (std::optional<BackgroundFetchResult> result = fetchResultFrom(arguments)) {
      completionHandler(*result);
    } else {
      foundation::logLine("objc: a fetch completion handler needs 0, 1 or 2; it does not run");
    }
    return {};
  });
}

}  // namespace ui
