#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Shared.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TraitCollection.h"
#include "platform/ui/View.h"

namespace objc {
class Object;
}

namespace ui {

class NavigationController;
class TabBarController;

enum class ModalPresentationStyle {
  automatic,
  fullScreen,
  pageSheet,
  formSheet,
  currentContext,
  custom,
  overFullScreen,
  overCurrentContext,
  popover,
};
enum class ModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve, partialCurl };
enum class StatusBarStyle { defaultStyle, lightContent, darkContent };

// A screen: it owns a view loaded on first access and receives the lifecycle callbacks as it
// appears and disappears. Screens subclass it and override the callbacks.
//
// Containment: a container adds its children with addChild; a child refers to its parent without
// owning it.
// Presentation: a controller presented from anywhere inside a container hierarchy is held by the
// root of that hierarchy (the presentation context), as on the platform; presentedViewController
// answers the same for every controller of the context.
//
// Main thread only. Do not touch view() in a constructor: the view loads once a shared_ptr owns
// the controller.
class ViewController : public Shared<ViewController> {
 public:
  ViewController();
  // Loads its view from the layout file registered under `nibName` (see Nib.h).
  explicit ViewController(std::string nibName);
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  virtual std::string typeName() const;
  // The controller in the object runtime: an instance of its class there (runtimeClassFor,
  // ViewControllerClass.h), made on first use; nullptr when that class is hidden. The appearance
  // transitions send viewDidAppear: and viewDidDisappear: through it, so that a method exchange
  // on "UIViewController" sees every screen.
  const std::shared_ptr<objc::Object>& runtimeObject();

  // The view, loaded (loadView, then viewDidLoad) on first access.
  std::shared_ptr<View> view();
  const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  const std::string& nibName() const { return nibName_; }
  void loadViewIfNeeded() { view(); }

  // Lifecycle callbacks.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void viewSafeAreaInsetsDidChange() {}
  virtual void traitCollectionDidChange(const TraitCollection& previous) {}
  TraitCollection traitCollection() const { return TraitCollection::current(); }
  // True between viewDidAppear and viewWillDisappear.
  bool isVisible() const { return appearance_ == Appearance::appeared; }

  // Titles and bar items.
  const std::string& title() const { return title_; }
  virtual void setTitle(std::string title);
  NavigationItem& navigationItem() { return navigationItem_; }
  // Made on first access, titled with the controller's title.
  const std::shared_ptr<TabBarItem>& tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  const Lifetime& lifetime() const { return lifetime_; }

  // Containment. A container may add children in its constructor.
  std::shared_ptr<ViewController> parent() const;
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  void addChild(std::shared_ptr<ViewController> child);
  void removeFromParent();
  virtual void willMoveToParent(ViewController* parent) {}
  virtual void didMoveToParent(ViewController* parent) {}
  // The nearest navigation or tab bar controller among the ancestors (this one included for the
  // navigation controller of a pushed screen's parent chain).
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;

  // Presentation. Presenting from a controller that already presents one, or that is not in a
  // window, or presenting a controller that is already shown, does nothing (with a log line).
  void present(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = nullptr);
  // Dismisses the controller this one presents (with everything above it), or else this
  // controller itself when it was presented. The dismissed controllers live until `completion`
  // has run.
  void dismiss(bool animated, std::function<void()> completion = nullptr);
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { modalPresentationStyle_ = style; }
  ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { modalTransitionStyle_ = style; }
  bool isModalInPresentation() const { return modalInPresentation_; }
  void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
  // True when presenting this controller makes the presenting content disappear (appearance
  // callbacks run).
  bool coversPresentingContent() const;
  // True when the presenting content stays visible around this presented controller.
  bool showsPresentingContent() const;

  // Status bar.
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::defaultStyle; }
  virtual bool prefersStatusBarHidden() const { return false; }
  // Rotation: whether the controller turns with the device, and the orientations it supports
  // (a mask of 1 << orientation).
  virtual bool shouldAutorotate() const { return true; }
  virtual unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskAll; }
  virtual std::shared_ptr<ViewController> childForStatusBarStyle() const { return nullptr; }
  virtual std::shared_ptr<ViewController> childForStatusBarHidden() const { return nullptr; }
  void setNeedsStatusBarAppearanceUpdate() {}

  // The screen text's heading for this controller's view; containers have none.
  virtual std::string renderedLine() const;

  // Appearance transitions, as containers drive them for their children. Callbacks run once per
  // change: appearing an appeared controller does nothing.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  void appear(bool animated) {
    beginAppearanceTransition(true, animated);
    endAppearanceTransition();
  }
  void disappear(bool animated) {
    beginAppearanceTransition(false, animated);
    endAppearanceTransition();
  }

  // Calls traitCollectionDidChange on this controller and everything it contains or presents
  // whose traits differ from those it last saw.
  void updateTraits(const TraitCollection& traits);

 protected:
  // The children that appear and disappear with this controller: by default those whose views
  // are inside this controller's view.
  virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;

 private:
  enum class Appearance { disappeared, appearing, appeared, disappearing };

  // Sends an appearance callback through the runtime object, or calls it directly without one.
  void sendAppearance(bool appeared, bool animated);
  // The root of the parent chain, which holds presentations.
  ViewController& presentationContext();
  const ViewController& presentationContext() const;
  void dismissPresented(bool animated, std::function<void()> completion);

  std::string nibName_;
  std::shared_ptr<View> view_;
  std::string title_;
  NavigationItem navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  bool hidesBottomBarWhenPushed_ = false;
  Lifetime lifetime_;
  LiveRef<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::automatic;
  ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::coverVertical;
  bool modalInPresentation_ = false;
  Appearance appearance_ = Appearance::disappeared;
  bool appearanceAnimated_ = false;
  std::optional<TraitCollection> seenTraits_;
  std::shared_ptr<objc::Object> runtimeObject_;
};

}  // namespace ui
