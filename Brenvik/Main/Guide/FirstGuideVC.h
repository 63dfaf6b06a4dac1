#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Brenvik/Main/Guide/CurrentStep.h"
#include "Brenvik/Main/ScopedObserver.h"
#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/AVFoundation/Player.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"

namespace brenvik {

class BVTagGuideViewController;

// One page of the tag-blocking guide, from the layout file "FirstGuideVC": a looping video from
// the bundle above the page's title, description, page indicator and next button. The first
// page's button turns to the last page; the last page's runs lastStepNextTapHandler (which closes
// the guide) and then opens a test page in the browser. A page without its video still shows its
// texts and button. Main thread.
class FirstGuideVC : public BaseViewController {
 public:
  // `introVideoName` is a "mov" resource of the main bundle; the guide is held weakly.
  FirstGuideVC(std::string introVideoName, CurrentStep currentStep, std::weak_ptr<BVTagGuideViewController> homeVC);

  void viewDidLoad() override;

  // Any item that played to its end goes back to the start, then this page's video plays.
  void moviePlayDidEndWithNotification(const foundation::Notification& notification);
  // The video plays on from where it stood.
  void continueToPlay();
  // The layout file's button.
  void nextButtonTapAction();

  const std::string& introVideoName() const { return introVideoName_; }
  CurrentStep currentStep() const { return currentStep_; }
  std::shared_ptr<BVTagGuideViewController> homeVC() const { return homeVC_.lock(); }
  const std::function<void()>& lastStepNextTapHandler() const { return lastStepNextTapHandler_; }
  void setLastStepNextTapHandler(std::function<void()> handler) { lastStepNextTapHandler_ = std::move(handler); }
  // Made on first use; without the video in the bundle it has nothing to play.
  const std::shared_ptr<avfoundation::Player>& avPlayer();

  std::weak_ptr<ui::View> introVideoBgView;
  std::weak_ptr<ui::Label> introTitleLabel;
  std::weak_ptr<ui::Label> introDetailLabel;
  std::weak_ptr<ui::PageControl> pageIndicator;
  std::weak_ptr<ui::View> bottomBgView;

 private:
  void setupPage();
  void showVideoAndTexts();

  std::string introVideoName_;
  CurrentStep currentStep_;
  std::weak_ptr<BVTagGuideViewController> homeVC_;
  std::function<void()> lastStepNextTapHandler_;
  std::shared_ptr<avfoundation::Player> avPlayer_;
  ScopedObserver playedToEnd_;
  ScopedObserver becameActive_;
};

// The pages the last page's button opens, so that the user can try marking elements at once.
inline constexpr const char* kChineseTestPageURL = "https://www.baidu.com";
inline constexpr const char* kGlobalTestPageURL = "https://www.msn.com";

}  // namespace brenvik
