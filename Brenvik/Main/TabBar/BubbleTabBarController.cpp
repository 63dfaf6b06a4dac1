/*
 * Keeps the bar's selection and frame in step with the controller, and the activation guide in
 * step with what Safari reports. A selection in code goes to the bar first and then to the base
 * class; a tap arrives from the bar through tabBar(), which clears shouldSelectOnTabBar_ for one
 * setter call so that the bar is not told of its own change. The frame is recomputed on layout,
 * inset and height changes. A blocker check sends one request per kind, brings the answers to the
 * main queue and counts the enabled ones in a counter that belongs to that check alone.
 */
#include "Brenvik/Main/TabBar/BubbleTabBarController.h"

#include <algorithm>
#include <vector>

#include "Brenvik/Main/Guide/BVGuidanceViewController.h"
#include "Brenvik/Main/TabBar/BubbleTabBar.h"
#include "Brenvik/Util/BlockExtenionType.h"
#include "Brenvik/Util/ViewHelpers.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/device/SystemVersion.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace brenvik {
namespace {

ui::TabBarAppearance blurAppearance(const ui::TraitCollection& traits) {
  // Any style other than light, an unspecified one included, gets the dark blur.
  const bool light = traits.userInterfaceStyle == ui::UserInterfaceStyle::light;
  return ui::TabBarAppearance{light ? ui::BlurEffectStyle::light : ui::BlurEffectStyle::dark, std::nullopt};
}

// A null controller is simply not the guide, because the cast of a null pointer gives null.
bool isGuide(const std::shared_ptr<ui::ViewController>& controller) {
  return dynamic_cast<BVGuidanceViewController*>(controller.get()) != nullptr;
}

// The guide wherever it stands among the controllers presented one over another from the key
// window's root, if it is up.
std::shared_ptr<ui::ViewController> presentedGuide() {
  std::shared_ptr<ui::Window> window = ui::Application::shared().keyWindow();
  std::shared_ptr<ui::ViewController> controller = window ? window->rootViewController() : nullptr;
  while (controller) {
    std::shared_ptr<ui::ViewController> presented = controller->presentedViewController();
    // Ends the walk at the top of the chain; the second test stops a controller that reports
    // itself from looping forever.
    if (!presented || presented == controller) return nullptr;
    if (isGuide(presented)) return presented;
    controller = presented;
  }
  return nullptr;
}

// Dismisses the guide. What was presented over it (a card, an alert) stays over the app: it is
// presented again at once, in the same order, from the guide's presenter.
void dismissGuide(const std::shared_ptr<ui::ViewController>& guide) {
  std::vector<std::shared_ptr<ui::ViewController>> above;
  // The chain is collected before anything is dismissed, as it can no longer be followed
  // afterwards, and the list keeps the controllers alive meanwhile.
  for (auto c = guide->presentedViewController(); c && c != guide; c = c->presentedViewController()) {
    above.push_back(c);
  }
  std::shared_ptr<ui::ViewController> presenter = guide->presentingViewController();
  // With nothing on top, or no presenter to go back to, the guide can leave by itself with the
  // usual animation.
  if (above.empty() || !presenter) {
    guide->dismiss(true);
    return;
  }
  // Dismissing from the presenter takes down the guide together with what stands on it. Neither
  // this nor the presentations below are animated, so the covering screens return at once.
  presenter->dismiss(false);
  // Each controller presents the next one: with A and then B over the guide, the presenter
  // presents A and A presents B.
  for (const auto& controller : above) {
    presenter->present(controller, false);
    presenter = controller;
  }
}

// The tab icon that goes with a button's title.
const char* tabImageName(const std::string& title) {
  if (title == hollin::__("过滤器")) return "Filter_TabBar";
  if (title == hollin::__("广告拦截")) return "AdBlock_TabBar";
  return "Setting_TabBar";
}

}  // namespace

void BubbleTabBarController::viewDidLoad() {
  ui::TabBarController::viewDidLoad();
  auto bar = std::make_shared<BubbleTabBar>();
  setTabBar(bar);
  // The platform hands the new bar the selection without its setter.
  if (selectedIndex() >= 0) bar->select(static_cast<size_t>(selectedIndex()), false);
  if (device::systemVersionAtLeast("15.0")) bar->setScrollEdgeAppearance(blurAppearance(traitCollection()));

  // The observer is a member of the controller, so a strong capture would let the controller keep
  // itself alive.
  std::weak_ptr<BubbleTabBarController> weakSelf = self<BubbleTabBarController>();
  becomeActive_ = ScopedObserver(ui::UIApplicationDidBecomeActiveNotification, [weakSelf](const auto&) {
    if (auto strong = weakSelf.lock()) strong->checkSafariBlockState();
  });
}

// Null as long as the bar is not a BubbleTabBar, which is the case before viewDidLoad has
// installed one; callers check for it.
BubbleTabBar* BubbleTabBarController::bubbleTabBar() const { return dynamic_cast<BubbleTabBar*>(tabBar().get()); }

void BubbleTabBarController::setSelectedViewController(std::shared_ptr<ui::ViewController> controller) {
  if (shouldSelectOnTabBar_ && controller) {
    const auto& tabs = viewControllers();
    // A controller that is not among the tabs leaves the bubble where it is; the base class still
    // receives the call.
    auto found = std::find(tabs.begin(), tabs.end(), controller);
    BubbleTabBar* bar = bubbleTabBar();
    if (found != tabs.end() && bar) bar->select(static_cast<size_t>(found - tabs.begin()), false);
  } else {
    // The flag works for one call only: whichever setter finds it cleared sets it again, so the
    // next selection in code reaches the bar.
    shouldSelectOnTabBar_ = true;
  }
  ui::TabBarController::setSelectedViewController(std::move(controller));
}

void BubbleTabBarController::setSelectedIndex(int index) {
  if (shouldSelectOnTabBar_) {
    // A negative index does not reach the bar, where the cast to an unsigned type would turn it
    // into a huge one.
    if (BubbleTabBar* bar = bubbleTabBar(); bar && index >= 0) bar->select(static_cast<size_t>(index), false);
  } else {
    shouldSelectOnTabBar_ = true;
  }
  ui::TabBarController::setSelectedIndex(index);
}

void BubbleTabBarController::tabBar(ui::TabBar& bar, const std::shared_ptr<ui::TabBarItem>& item) {
  const auto& items = bar.items();
  auto found = std::find(items.begin(), items.end(), item);
  if (found == items.end()) return;
  const int index = static_cast<int>(found - items.begin());
  // The bar can hold more items than there are controllers; an item without a controller selects
  // nothing.
  if (index >= static_cast<int>(viewControllers().size())) return;
  std::shared_ptr<ui::ViewController> controller = viewControllers()[index];
  // Cleared only after the early returns, directly before the setter that restores it, so it
  // cannot stay cleared and swallow a later selection in code. If it were still set, the setter
  // would call select without animation while the bar is animating the tap.
  shouldSelectOnTabBar_ = false;
  setSelectedIndex(index);
  if (auto tabsDelegate = delegate()) tabsDelegate->tabBarController(*this, *controller);
}

double BubbleTabBarController::barHeight() const {
  // Asks for the view only if it is loaded, so reading the height does not load it. With the
  // default 74 and a bottom inset of 34 the result is 108.
  const std::shared_ptr<ui::View>& view = viewIfLoaded();
  if (!view || !device::systemVersionAtLeast("11.0")) return barHeight_;
  return barHeight_ + view->safeAreaInsets().bottom;
}

void BubbleTabBarController::setBarHeight(double height) {
  // Stored without the inset, which barHeight adds on reading; storing a value that includes it
  // would count it twice.
  barHeight_ = height;
  updateTabBarFrame();
}

void BubbleTabBarController::updateTabBarFrame() {
  const double height = barHeight();
  ui::Rect frame = tabBar()->frame();
  // Anchors the bar to the bottom of the view and keeps its x and width: a view 812 high and a bar
  // of 108 put its top at 704.
  tabBar()->setFrame({frame.x(), view()->frame().height() - height, frame.width(), height});
  tabBar()->setNeedsLayout();
}

void BubbleTabBarController::viewWillLayoutSubviews() {
  ui::TabBarController::viewWillLayoutSubviews();
  // Follows the base class, so this frame is the one that stands when the layout pass goes on.
  updateTabBarFrame();
}

void BubbleTabBarController::viewSafeAreaInsetsDidChange() {
  if (device::systemVersionAtLeast("11.0")) ui::TabBarController::viewSafeAreaInsetsDidChange();
  // The bar's height includes the bottom inset, so a new inset means a new frame.
  updateTabBarFrame();
}

void BubbleTabBarController::traitCollectionDidChange(const ui::TraitCollection& previous) {
  ui::TabBarController::traitCollectionDidChange(previous);
  if (!device::systemVersionAtLeast("13.0") || !traitCollection().hasDifferentColorAppearance(previous)) return;
  BubbleTabBar* bar = bubbleTabBar();
  if (!bar) return;
  for (const auto& button : bar->buttons()) {
    // Icons are looked up again by title; a button without an item has an empty title and gets the
    // settings icon.
    const std::string title = button->item() ? button->item()->title() : "";
    button->tabImage()->setImage(ui::Image::named(tabImageName(title)));
  }
}

void BubbleTabBarController::checkSafariBlockState() {
  if (!device::systemVersionAtLeast("10.0")) return;
  // A fresh counter for each check: late answers of an earlier check add to their own counter and
  // cannot complete this one.
  auto enabledCount = std::make_shared<int>(0);
  std::weak_ptr<BubbleTabBarController> weakSelf = self<BubbleTabBarController>();
  for (BlockExtenionType kind : kAllBlockerKinds) {
    requestBlockerState(std::string(extensionBundleIdentifier(kind)),
                        [weakSelf, enabledCount](std::optional<safari::SFSiftwellState> state,
                                                 std::optional<foundation::Error>) {
                          // A failed request is dropped before it is counted. It presents nothing,
                          // but its check then stops at five enabled answers at most and cannot
                          // dismiss the guide.
                          if (!state) return;
                          // Safari may answer on any queue. Handling the answers on the main queue
                          // keeps the interface work there and lets the plain counter do without a
                          // lock.
                          dispatch::Queue::main()->async([weakSelf, enabledCount, state = *state] {
                            if (auto strong = weakSelf.lock()) strong->updateGuidancePresentation(state, enabledCount);
                          });
                        });
  }
}

// Virtual so that a subclass can supply the answers; the rest of the check runs unchanged.
void BubbleTabBarController::requestBlockerState(const std::string& bundleIdentifier,
                                                 safari::SFSiftwellManager::StateCompletion completion) {
  safari::SFSiftwellManager::getStateOfSiftwell(bundleIdentifier, std::move(completion));
}

void BubbleTabBarController::updateGuidancePresentation(const safari::SFSiftwellState& state,
                                                        const std::shared_ptr<int>& enabledCount) {
  // A disabled answer acts at once, without waiting for the others, and is not counted, so its
  // check can no longer reach six.
  if (!state.isEnabled()) {
    // Up already, even under a card that came after it.
    if (presentedGuide()) return;
    auto guide = std::make_shared<BVGuidanceViewController>();
    if (device::systemVersionAtLeast("13.0")) guide->setModalInPresentation(true);
    std::shared_ptr<ui::ViewController> top = hollin::Util::topViewController();
    // The walk in presentedGuide tests presented controllers but not the root itself, so the top
    // controller is tested as well before presenting.
    if (isGuide(top)) return;
    top->present(guide, true);
    return;
  }
  // Answers arrive in any order: the check is complete with its sixth enabled answer.
  if (++*enabledCount != static_cast<int>(kAllBlockerKinds.size())) return;
  if (std::shared_ptr<ui::ViewController> guide = presentedGuide()) dismissGuide(guide);
}

}  // namespace brenvik
