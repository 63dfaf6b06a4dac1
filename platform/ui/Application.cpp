/*
 * Holds the state of the one application object: its delegate, its life-cycle state, the windows
 * on show and the key window. A launch clears what an earlier one left, installs the delegate and
 * makes the application active; each later change of state tells the delegate first and then posts
 * the notification. Windows are held weakly, and the visible list, the window on top and the next
 * key window are worked out from the order in which they were shown or made key. Opening a URL
 * only judges it and records the request on the current device.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/device/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/objc/BoundObject.h"
#include "platform/objc/Registry.h"
#include "platform/ui/ApplicationDelegateClass.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

std::string schemeOf(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return "";
  std::string scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return "";
  for (char& c : scheme) {
    // The character functions are undefined for negative values, which a plain char can hold for
    // bytes outside ASCII.
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";
    c = static_cast<char>(std::tolower(u));
  }
  return scheme;
}

bool openable(const std::string& url) {
  static const std::array<const char*, 8> kSchemes = {"http",      "https",      "mailto",      "tel",
                                                       "sms",       "itms-apps",  "itms-appss",  "app-settings"};
  std::string scheme = schemeOf(url);
  // Something must follow the colon: "tel:" has 4 characters, not more than 3 + 1, and is refused,
  // while "tel:1" has 5 and passes. An empty scheme is not in the list, so it fails too.
  return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end() && url.size() > scheme.size() + 1;
}

void record(const char* kind, nlohmann::json details) {
  device::Device::current().record(kind, std::move(details));
}

// The options but the one under `key`, which is not copied.
LaunchOptions withoutEntry(const LaunchOptions& options, const std::string& key) {
  LaunchOptions rest = LaunchOptions::object();
  for (auto it = options.begin(); it != options.end(); ++it) {
    if (it.key() != key) rest[it.key()] = it.value();
  }
  return rest;
}

// Gives `view` the size `size` and, as flexible autoresizing does, gives each subview that filled
// it the new size too.
void resizeFilling(View& view, Size size) {
  // Taken before the frame changes, or the comparison would use the new size. When a view of 100
  // by 200 becomes 200 by 100, a subview at the origin of 100 by 200 follows, and so do those that
  // filled it in turn; one of 100 by 50 keeps its frame.
  const Rect filled{{0, 0}, view.bounds().size};
  view.setFrame({view.frame().origin, size});
  for (const std::shared_ptr<View>& child : view.subviews()) {
    if (child->frame() == filled) resizeFilling(*child, size);
  }
}

}  // namespace

std::shared_ptr<objc::Object> ApplicationDelegate::runtimeObject() {
  // The object is made at the first request and kept. If the named class is not registered yet,
  // nothing is stored, so a later call looks again.
  if (!runtimeObject_ && !runtimeClassName_.empty()) {
    if (std::shared_ptr<const objc::Class> objcClass = objc::lookUpClass(runtimeClassName_)) {
      runtimeObject_ = std::make_shared<objc::BoundObject<ApplicationDelegate>>(std::move(objcClass), *this,
                                                                                lifetime_.token());
    }
  }
  return runtimeObject_;
}

// The object is created once and lasts as long as the program. reset() empties it rather than
// replacing it, so references from shared() stay valid across launches.
const std::shared_ptr<Application>& Application::instance() {
  static const std::shared_ptr<Application> app(new Application());
  return app;
}

Application& Application::shared() { return *instance(); }

std::shared_ptr<void> Application::object() const { return instance(); }

const std::shared_ptr<objc::Object>& Application::runtimeObject() {
  // The binding wants a lifetime to watch; the application is not destroyed between launches, so a
  // static one serves.
  static const Lifetime kForever;
  if (!runtimeObject_) {
    if (std::shared_ptr<const objc::Class> objcClass = objc::lookUpClass("UIApplication")) {
      runtimeObject_ = std::make_shared<objc::BoundObject<Application>>(std::move(objcClass), *this, kForever.token());
    }
  }
  return runtimeObject_;
}

bool Application::sendToDelegate(std::string_view selector, const objc::Arguments& arguments) {
  // Needs a delegate to be set. The result says whether the delegate answers to the selector; what
  // the call itself returns is dropped.
  std::shared_ptr<objc::Object> object = delegate_->runtimeObject();
  if (!object || !object->respondsToSelector(selector)) return false;
  object->perform(selector, arguments);
  return true;
}

void Application::post(const char* name) { foundation::NotificationCenter::defaultCenter().post(name, object()); }

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options) {
  auto payload = options.find(UIApplicationLaunchOptionsRemoteNotificationKey);
  if (payload != options.end() && !isDeliverable(*payload)) {
    // A payload that cannot be delivered is left out and the launch starts over without it. The
    // second call no longer finds the key, so this happens at most once.
    return launch(std::move(delegate), withoutEntry(options, payload.key()));
  }
  reset();
  delegate_ = std::move(delegate);
  if (delegate_) delegate_->didFinishLaunchingWithOptions(*this, options);
  // The delegate finishes its own launch work before observers hear of it, and both come before
  // the application turns active.
  post(UIApplicationDidFinishLaunchingNotification);
  becomeActive();
}

// Drops the state silently: no delegate call is made and no notification posted. Windows are
// forgotten here, not hidden.
void Application::reset() {
  delegate_.reset();
  keyWindow_.reset();
  shownWindows_.clear();
  earlierKeys_.clear();
  orientation_ = InterfaceOrientation::portrait;
  state_ = ApplicationState::inactive;
  backgroundTasks_.forgetAll();
  statusBarHiddenOverride_.reset();
}

void Application::becomeActive() {
  // A repeated call is ignored, so the delegate and observers hear of a change once. The state is
  // set before they are told, so what they read in the callback is the new one.
  if (state_ == ApplicationState::active) return;
  state_ = ApplicationState::active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  post(UIApplicationDidBecomeActiveNotification);
}

void Application::resignActive() {
  if (state_ != ApplicationState::active) return;
  state_ = ApplicationState::inactive;
  if (delegate_) delegate_->applicationWillResignActive(*this);
  post(UIApplicationWillResignActiveNotification);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::background) return;
  // An active application passes through inactive first, so its delegate hears that it resigns
  // before it hears of the background. From inactive this call does nothing.
  resignActive();
  state_ = ApplicationState::background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
  post(UIApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::background) return;
  // The delegate is told of the return while the application is still inactive; becoming active is
  // a second step with its own callback.
  state_ = ApplicationState::inactive;
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  post(UIApplicationWillEnterForegroundNotification);
  becomeActive();
}

void Application::terminate() {
  // An application terminated from the background gets no resign callback, since it is not active
  // then.
  resignActive();
  if (delegate_) delegate_->applicationWillTerminate(*this);
  post(UIApplicationWillTerminateNotification);
}

void Application::setKeyWindow(std::shared_ptr<Window> window) {
  auto previous = keyWindow_.lock();
  if (previous == window) return;
  // The old key window is remembered so that hiding the new one can give the role back. Making A,
  // B and then A key leaves A, B in the list; hiding A strikes out its entry, and B is key again
  // if it is still showing.
  if (previous) earlierKeys_.push_back(previous);
  keyWindow_ = window;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> visible;
  for (const auto& weak : shownWindows_) {
    if (auto window = weak.lock(); window && !window->isHidden()) visible.push_back(window);
  }
  // The sort is stable, so windows of one level stay in the order they were shown, the latest
  // last. The result runs from the bottom of the screen to the top.
  std::stable_sort(visible.begin(), visible.end(),
                   [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
  return visible;
}

std::shared_ptr<Window> Application::topWindow() const {
  Rect screen = Screen::main().bounds();
  std::vector<std::shared_ptr<Window>> visible = windows();
  // Goes from the top down and skips windows that leave part of the screen free. On a screen of
  // 320 by 480, a bar of 320 by 20 at the origin reaches only to 20 and is passed over. With no
  // covering window the key window is the answer, which may be null.
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    Rect frame = (*it)->frame();
    bool covers = frame.minX() <= 0 && frame.minY() <= 0 && frame.maxX() >= screen.width() &&
                  frame.maxY() >= screen.height();
    if (covers) return *it;
  }
  return keyWindow();
}

void Application::windowVisibilityChanged(const std::shared_ptr<Window>& window) {
  auto same = [&](const std::weak_ptr<Window>& weak) { return weak.lock() == window; };
  std::erase_if(shownWindows_, [](const auto& weak) { return weak.expired(); });
  std::erase_if(earlierKeys_, [](const auto& weak) { return weak.expired(); });
  if (!window->isHidden()) {
    // A window already listed keeps its place; one that was hidden and is shown again goes to the
    // end, above others of its level.
    if (std::none_of(shownWindows_.begin(), shownWindows_.end(), same)) shownWindows_.push_back(window);
    return;
  }
  std::erase_if(shownWindows_, same);
  // A hidden window also loses its claim to become key again, even if it is shown later.
  std::erase_if(earlierKeys_, same);
  // Hiding a window that is not key leaves the key window as it is. Otherwise the role goes to the
  // latest earlier key window still alive and visible, or to none.
  if (keyWindow_.lock() != window) return;
  keyWindow_.reset();
  while (!earlierKeys_.empty()) {
    auto earlier = earlierKeys_.back().lock();
    earlierKeys_.pop_back();
    if (earlier && !earlier->isHidden()) {
      keyWindow_ = earlier;
      return;
    }
  }
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // Read before the device turns, because the comparison below needs the old screen size.
  const Rect before = Screen::main().bounds();
  if (device::Device::current().setScreenLandscape(isLandscape(orientation))) {
    for (const std::shared_ptr<Window>& window : windows()) {
      // A window that did not fill the old screen keeps its frame. Hidden windows are not in the
      // list, so they are not resized either.
      if (window->frame() != before) continue;
      resizeFilling(*window, Screen::main().bounds().size);
      window->layoutIfNeeded();
    }
  }
  // Posted whenever the orientation differs from the last, even if the device call returned false
  // and no window was resized.
  post(UIApplicationDidChangeStatusBarOrientationNotification);
}

bool Application::canOpenURL(const std::string& url) const {
  bool result = openable(url);
  // The question is recorded whatever the answer, so refused URLs can be seen in the device's
  // records too.
  record("canOpenURL", {{"url", url}, {"result", result}});
  return result;
}

void Application::open(const std::string& url, const nlohmann::json& options,
                       const std::function<void(bool)>& completion) {
  bool opened = openable(url);
  record("openURL", {{"url", url}, {"options", options}, {"opened", opened}});
  if (completion) completion(opened);
}

bool Application::openURL(const std::string& url) {
  bool opened = false;
  // The lambda writes to a local by reference, which works because open() runs the completion
  // before it returns.
  open(url, nlohmann::json::object(), [&](bool result) { opened = result; });
  return opened;
}

// Starts at the key window's root, climbs to the last controller presented over it, and then
// follows the children named for the question asked. The two questions can end at different
// controllers, as a parent may name another child for each. Null when there is no key window or no
// root.
std::shared_ptr<ViewController> Application::statusBarController(bool forHidden) const {
  auto window = keyWindow();
  if (!window) return nullptr;
  auto controller = window->rootViewController();
  if (!controller) return nullptr;
  while (auto presented = controller->presentedViewController()) controller = presented;
  while (auto child = forHidden ? controller->childForStatusBarHidden() : controller->childForStatusBarStyle()) {
    controller = child;
  }
  return controller;
}

StatusBarStyle Application::statusBarStyle() const {
  auto controller = statusBarController(false);
  return controller ? controller->preferredStatusBarStyle() : StatusBarStyle::defaultStyle;
}

bool Application::isStatusBarHidden() const {
  // An override wins even when it is false: the bar then shows although the controller prefers it
  // hidden. Without an override or a controller, the bar is visible.
  if (statusBarHiddenOverride_) return *statusBarHiddenOverride_;
  auto controller = statusBarController(true);
  return controller && controller->prefersStatusBarHidden();
}

}  // namespace ui
