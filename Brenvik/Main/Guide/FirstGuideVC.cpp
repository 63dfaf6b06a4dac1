/*
 * Builds the layout of one guide page in code and runs that page: looping video, texts and next
 * button. The registered layout creates the views and hands them to the page's weak outlets;
 * viewDidLoad() then installs two observers before it starts the video and fills in the texts.
 * From there notifications drive playback, through a rewind at an item's end or a plain resume on
 * activation. The button either scrolls the guide's pager or runs the closing handler and opens
 * the browser, depending on the step.
 */
#include "Brenvik/Main/Guide/FirstGuideVC.h"

#include <vector>

#include "Brenvik/Main/Guide/BVTagGuideViewController.h"
#include "Brenvik/Util/Browser.h"
#include "Brenvik/Util/ViewHelpers.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

namespace brenvik {
namespace {

// Used both to register the layout and in the page's constructor; the two must agree for the page
// to get these views.
constexpr const char* kLayoutName = "FirstGuideVC";
// Tied to the video layer's height in showVideoAndTexts(); change both together.
constexpr double kBottomPanelHeight = 260;

// Being a namespace-scope constant, it registers the layout during static initialisation. The
// lambda builds a fresh view tree on each call.
const ui::NibRegistration kFirstGuideLayout(kLayoutName, [](ui::ViewController* owner) {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  auto video = std::make_shared<ui::View>();
  auto panel = std::make_shared<ui::View>();
  auto title = std::make_shared<ui::Label>();
  title->setFont(ui::Font::systemFont(20, ui::FontWeight::semibold));
  title->setTextColor(ui::Color::whiteColor());
  title->setTextAlignment(ui::TextAlignment::center);
  auto detail = std::make_shared<ui::Label>();
  detail->setFont(ui::Font::systemFont(15));
  detail->setTextColor(hollin::UIColor(0xA8ABB3, 1.0));
  detail->setTextAlignment(ui::TextAlignment::center);
  // Zero means no line limit, so a long description wraps.
  detail->setNumberOfLines(0);
  auto indicator = std::make_shared<ui::PageControl>();
  // Must match the number of CurrentStep values.
  indicator->setNumberOfPages(2);
  auto next = std::make_shared<ui::Button>(ui::ButtonType::custom);
  next->setTitle(hollin::__("下一步"), ui::ControlStateBit::normal);
  next->setTitleColor(ui::Color::whiteColor(), ui::ControlStateBit::normal);
  next->setBackgroundColor(hollin::UIColor(0x3D6DF5, 1.0));
  // Half the button's height of 44, which gives fully rounded ends.
  next->layer().cornerRadius = 22;
  // The views are put in the tree before any constraint is made, because constraints to a
  // superview or sibling need a common ancestor.
  hollin::addSubviews(*root, {video, panel});
  hollin::addSubviews(*panel, {title, detail, indicator, next});

  video->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().left().right().equalToSuperview();
    make.bottom().equalTo(panel->topAnchor());
  });
  panel->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().right().bottom().equalToSuperview();
    make.height().equalTo(kBottomPanelHeight);
  });
  title->makeConstraints([](ui::ConstraintMaker& make) {
    make.top().equalToSuperview().offset(24);
    make.left().right().equalToSuperview().inset(24);
  });
  detail->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(title->bottomAnchor()).offset(12);
    make.left().right().equalToSuperview().inset(24);
  });
  // The lower half is stacked upwards from the button: 40 margin + 44 button + 16 gap puts the
  // indicator's bottom edge 100 above the panel's.
  indicator->makeConstraints([&](ui::ConstraintMaker& make) {
    make.bottom().equalTo(next->topAnchor()).offset(-16);
    make.centerX().equalToSuperview();
  });
  next->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(40);
    make.bottom().equalToSuperview().offset(-40);
    make.height().equalTo(44);
  });

  // Outlets and the button's action are connected only for a FirstGuideVC owner. The outlets are
  // weak, so the returned root is what keeps the views alive once this lambda's locals are gone.
  if (auto* page = dynamic_cast<FirstGuideVC*>(owner)) {
    page->introVideoBgView = video;
    page->introTitleLabel = title;
    page->introDetailLabel = detail;
    page->pageIndicator = indicator;
    page->bottomBgView = panel;
    next->addTarget(page->self<FirstGuideVC>(), &FirstGuideVC::nextButtonTapAction, ui::ControlEvent::touchUpInside);
  }
  return std::vector<std::shared_ptr<ui::View>>{root};
});

// The video's address in the main bundle, none when the bundle lacks it.
std::shared_ptr<avfoundation::PlayerItem> bundledVideo(const std::string& name) {
  std::optional<std::filesystem::path> path = foundation::Bundle::main().pathForResource(name, "mov");
  return path ? std::make_shared<avfoundation::PlayerItem>("file://" + path->string()) : nullptr;
}

}  // namespace

FirstGuideVC::FirstGuideVC(std::string introVideoName, CurrentStep currentStep,
                           std::weak_ptr<BVTagGuideViewController> homeVC)
    : BaseViewController(kLayoutName),
      introVideoName_(std::move(introVideoName)),
      currentStep_(currentStep),
      homeVC_(std::move(homeVC)) {}

const std::shared_ptr<avfoundation::Player>& FirstGuideVC::avPlayer() {
  if (!avPlayer_) avPlayer_ = std::make_shared<avfoundation::Player>(bundledVideo(introVideoName_));
  return avPlayer_;
}

void FirstGuideVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setupPage();
  showVideoAndTexts();
}

void FirstGuideVC::setupPage() {
  view()->setBackgroundColor(hollin::UIColor(0x2E3034, 1.0));
  // The observers are members of the page, so a strong capture would let the page keep itself
  // alive through them.
  std::weak_ptr<FirstGuideVC> weakSelf = self<FirstGuideVC>();
  // No sender is given, so the end of another page's video arrives here too.
  playedToEnd_ = ScopedObserver(avfoundation::AVPlayerItemDidPlayToEndTimeNotification,
                                [weakSelf](const foundation::Notification& notification) {
                                  if (auto page = weakSelf.lock()) page->moviePlayDidEndWithNotification(notification);
                                });
  becameActive_ = ScopedObserver(ui::UIApplicationDidBecomeActiveNotification, [weakSelf](const auto&) {
    if (auto page = weakSelf.lock()) page->continueToPlay();
  });
}

void FirstGuideVC::showVideoAndTexts() {
  if (auto video = introVideoBgView.lock()) video->setClipsToBounds(true);
  auto videoLayer = std::make_shared<avfoundation::PlayerLayer>(avPlayer());
  // The layer takes no part in the constraints, so its frame is worked out by hand to end at the
  // panel's top. On a screen 812 high it starts at 20 and is 532 high, ending at 552 = 812 - 260.
  videoLayer->frame = {0, 20, hollin::Util::deviceWidth(), hollin::Util::deviceHeight() - 280};
  // Index 0 puts the video beneath the page's other layers, so the panel and its texts stay in
  // front.
  view()->layer().insertSublayer(videoLayer, 0);
  avPlayer()->play();

  const int step = static_cast<int>(currentStep_);
  if (auto indicator = pageIndicator.lock()) indicator->setCurrentPage(step);
  // The step's number completes the key: step 1 looks up "手动标记引导标题1". Renumbering CurrentStep
  // would need matching keys in the translations.
  if (auto title = introTitleLabel.lock()) title->setText(hollin::__(foundation::format("手动标记引导标题%d", {step})));
  if (auto detail = introDetailLabel.lock()) {
    detail->setText(hollin::__(foundation::format("手动标记引导说明%d", {step})));
    applyLineSpacing(*detail, 5);
  }
  if (auto panel = bottomBgView.lock()) panel->setBackgroundColor(hollin::UIColor(0x090D17, 1.0));
}

// Rewinds the item named in the notification, whichever page it belongs to, but plays this page's
// own player. Playing waits for the seek's completion, and does so whether or not the seek reports
// success. A notification without an object is ignored.
void FirstGuideVC::moviePlayDidEndWithNotification(const foundation::Notification& notification) {
  // Only player items post this notification.
  auto item = std::static_pointer_cast<avfoundation::PlayerItem>(notification.object);
  if (!item) return;
  std::weak_ptr<FirstGuideVC> weakSelf = self<FirstGuideVC>();
  item->seek(0, [weakSelf](bool) {
    if (auto page = weakSelf.lock()) page->avPlayer()->play();
  });
}

// Runs for each loaded page, including the one scrolled out of view.
void FirstGuideVC::continueToPlay() { avPlayer()->play(); }

void FirstGuideVC::nextButtonTapAction() {
  if (currentStep_ == CurrentStep::first) {
    if (auto guide = homeVC()) {
      // Item 1 of section 0 is the last page.
      guide->guidePageContentView()->collectionView()->scrollToItem({0, 1}, ui::CollectionViewScrollPosition::right,
                                                                    true);
    }
    // Without this return the first page would go on to the browser as well.
    return;
  }
  // The guide is closed before the browser opens, and an unset handler skips only the closing. The
  // language is read at the tap, not when the page was made.
  if (lastStepNextTapHandler_) lastStepNextTapHandler_();
  openInBrowser(hollin::Util::languageCode() == "zh-Hans" ? kChineseTestPageURL : kGlobalTestPageURL);
}

}  // namespace brenvik
