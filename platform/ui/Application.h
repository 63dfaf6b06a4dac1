#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/objc/Value.h"
#include "platform/ui/BackgroundTasks.h"
#include "platform/ui/Shared.h"
#include "platform/ui/ViewController.h"

namespace ui {

class Window;

inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
// Opening it shows the app's page in the system settings.
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

enum class ApplicationState { active, inactive, background };


// The notification kinds of the old registration calls: badge 1, sound 2, alert 4.
struct UIUserNotificationSettings {
  unsigned types = 0;
  std::set<std::string> categories;

  static UIUserNotificationSettings settingsForTypes(unsigned types, std::set<std::string> categories) {
    return {types, std::move(categories)};
  }
};
enum class BackgroundFetchResult { newData, noData, failed };

// Launch options: a JSON object keyed by option name (empty when the app was simply opened).
using LaunchOptions = nlohmann::json;

class Application;

// What the app implements to follow its lifecycle; every method has an empty default.
class ApplicationDelegate {
 public:
  ApplicationDelegate() = default;
  // A delegate with a class in the object runtime, registered under that name
  // (ApplicationDelegateClass.h): the application sends the remote-notification callbacks that
  // class answers through the delegate's instance of it, so that a method exchange on the class
  // sees them. Without one, the application calls the members below directly.
  explicit ApplicationDelegate(std::string runtimeClassName) : runtimeClassName_(std::move(runtimeClassName)) {}
  virtual ~ApplicationDelegate() = default;

  // The delegate's instance of its runtime class, made on first use; nullptr without a class name
  // or when no class of that name is registered.
  std::shared_ptr<objc::Object> runtimeObject();

  virtual bool didFinishLaunchingWithOptions(Application& application, const LaunchOptions& options) { return true; }
  virtual void applicationDidBecomeActive(Application& application) {}
  virtual void applicationWillResignActive(Application& application) {}
  virtual void applicationWillEnterForeground(Application& application) {}
  virtual void applicationDidEnterBackground(Application& application) {}
  virtual void applicationWillTerminate(Application& application) {}
  // The app's main window, when it keeps one.
  virtual std::shared_ptr<Window> window() const { return nullptr; }
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                               const std::vector<uint8_t>& deviceToken) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(Application& application, const std::string& error) {}
  virtual void didReceiveRemoteNotification(Application& application, const nlohmann::json& userInfo) {}
  // The variant the system calls; by default it hands over to the plain one and reports no data.
  virtual void didReceiveRemoteNotification(Application& application, const nlohmann::json& userInfo,
                                            const std::function<void(BackgroundFetchResult)>& completionHandler) {
    didReceiveRemoteNotification(application, userInfo);
    if (completionHandler) completionHandler(BackgroundFetchResult::noData);
  }

 private:
  std::string runtimeClassName_;
  std::shared_ptr<objc::Object> runtimeObject_;
  Lifetime lifetime_;
};

// The running application: its delegate, its key window and its lifecycle. The process entry point
// and the device tool drive it with launch, becomeActive, enterBackground and enterForeground;
// each calls the delegate and then posts the matching notification on the device's default centre
// (object: the application, see object()).
//
// Main thread only, except the application state and the background tasks, which any thread may use.
class Application {
 public:
  static Application& shared();
  // The application as the object of its notifications.
  std::shared_ptr<void> object() const;

  // Starts the app: forgets the previous launch's state, lets the delegate finish launching, posts
  // UIApplicationDidFinishLaunchingNotification, then becomes active.
  void launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options = LaunchOptions::object());
  // Forgets the delegate and all that launches and windows left, calling no one and posting
  // nothing: the application as before its first launch, for a process that runs the app again
  // on another device (a test executable). The delegate goes at once, so call it while the
  // device the delegate used still runs.
  void reset();
  void becomeActive();
  void resignActive();
  // Resigns active first when active.
  void enterBackground();
  // Enters the foreground and becomes active again.
  void enterForeground();
  // The system ends the app: resigns active first when active, then tells the delegate and posts
  // UIApplicationWillTerminateNotification. The app's state stays as it was.
  void terminate();
  ApplicationState applicationState() const { return state_; }

  // Work to let finish while the app is in the background (BackgroundTasks.h); a launch forgets
  // the tasks of the previous one.
  BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler) {
    return backgroundTasks_.begin(std::move(expirationHandler));
  }
  void endBackgroundTask(BackgroundTaskIdentifier task) { backgroundTasks_.end(task); }
  std::size_t backgroundTaskCount() const { return backgroundTasks_.count(); }
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  // The application in the object runtime, an instance of "UIApplication": the first argument of
  // the delegate's callbacks sent there.
  const std::shared_ptr<objc::Object>& runtimeObject();

  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  void setKeyWindow(std::shared_ptr<Window> window);
  // The visible windows from the bottom up: by level, then in the order they were shown.
  std::vector<std::shared_ptr<Window>> windows() const;
  // The top-most visible window that covers the screen, else the key window: what a person sees
  // and touches.
  std::shared_ptr<Window> topWindow() const;
  // Called by a window shown or hidden: keeps the visible windows, and gives the key back to the
  // window that held it before when the key window is hidden.
  void windowVisibilityChanged(const std::shared_ptr<Window>& window);

  // The status bar's orientation (the interface orientation). Turning it turns the device's screen
  // (width and height swap between portrait and landscape); each visible window that covered the
  // screen takes the turned screen's size, with every view that filled it (the root controller's
  // view, presented views), and is laid out again; then
  // UIApplicationDidChangeStatusBarOrientationNotification is posted.
  InterfaceOrientation statusBarOrientation() const { return orientation_; }
  void setStatusBarOrientation(InterfaceOrientation orientation);

  // Whether a URL's scheme can be opened here (web, mail, phone, messages, the store, the
  // settings). Recorded on the device as "canOpenURL".
  bool canOpenURL(const std::string& url) const;
  // Opens a URL, recorded on the device as "openURL" with whether it opened; the completion gets
  // the same answer.
  void open(const std::string& url, const nlohmann::json& options = nlohmann::json::object(),
            const std::function<void(bool)>& completion = nullptr);
  bool openURL(const std::string& url);

  // Remote notifications. Registering is recorded ("registerForRemoteNotifications") and answered
  // after the notification centre's queue (usernotifications::UNUserNotificationCenter) on the main
  // queue: with the device's token (made at the first registration) or with the registration error
  // the device holds. The device tool or a test may also hand over a token or an error, or deliver
  // a payload. Each goes to the delegate through the object runtime when its runtime class answers
  // the callback (for a payload, the variant with a completion handler first, then the plain one,
  // which is followed by "no data"), and otherwise to its C++ member.
  //
  // A payload's completion handler is the system's: its first result is recorded on the device
  // ("fetch-completion" {"result": "newData"|"noData"|"failed"}) and passed to `completionHandler`;
  // a later call is an error, written to the log and otherwise ignored.
  //
  // A payload that nests deeper than the platform's JSON reader takes (JSONSerialization::
  // kMaxJSONDepth) is refused before anything copies it: it reaches no delegate, neither here nor
  // in the launch options, and the reader's error goes to the log ("remote notification refused:
  // JSON nesting deeper than 512 levels").
  void registerForRemoteNotifications();
  void unregisterForRemoteNotifications();
  bool isRegisteredForRemoteNotifications() const;
  void deliverDeviceToken(const std::vector<uint8_t>& deviceToken);
  void failToRegisterForRemoteNotifications(const std::string& error);
  void deliverRemoteNotification(const nlohmann::json& userInfo,
                                 const std::function<void(BackgroundFetchResult)>& completionHandler = nullptr);

  // The calls of iOS 8 and 9: asking for the kinds (answered from the device's stored answer, as
  // the notification centre answers) and the kinds in force. And of iOS 7: registering with kinds,
  // which asks for them and registers, and the kinds in force while registered.
  void registerUserNotificationSettings(const UIUserNotificationSettings& settings);
  UIUserNotificationSettings currentUserNotificationSettings() const;
  void registerForRemoteNotificationTypes(unsigned types);
  unsigned enabledRemoteNotificationTypes() const;

  // The number on the app's icon, kept by the device.
  std::int64_t applicationIconBadgeNumber() const;
  void setApplicationIconBadgeNumber(std::int64_t number);

  // The status bar as the visible controllers want it.
  StatusBarStyle statusBarStyle() const;
  bool isStatusBarHidden() const;
  // The old direct switch; wins over the controllers while set.
  void setStatusBarHidden(bool hidden) { statusBarHiddenOverride_ = hidden; }

 private:
  Application() = default;
  static const std::shared_ptr<Application>& instance();
  void post(const char* name);
  std::shared_ptr<ViewController> statusBarController(bool forHidden) const;
  // False, after a line in the log, for a payload nested too deep to hand on.
  static bool isDeliverable(const nlohmann::json& userInfo);
  // Sends a callback through the delegate's runtime object; false when its class does not answer it.
  bool sendToDelegate(std::string_view selector, const objc::Arguments& arguments);

  std::shared_ptr<ApplicationDelegate> delegate_;
  std::weak_ptr<Window> keyWindow_;
  std::vector<std::weak_ptr<Window>> shownWindows_;  // in the order shown
  std::vector<std::weak_ptr<Window>> earlierKeys_;   // the windows that held the key before, oldest first
  InterfaceOrientation orientation_ = InterfaceOrientation::portrait;
  std::atomic<ApplicationState> state_ = ApplicationState::inactive;
  BackgroundTasks backgroundTasks_;
  std::optional<bool> statusBarHiddenOverride_;
  std::shared_ptr<objc::Object> runtimeObject_;
};

}  // namespace ui
