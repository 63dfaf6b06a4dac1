/*
 * Runs a launch window from its first showing to its fade-out. showWindow builds it and clears the
 * per-window state, the setters and initViewFrame prepare the pictures, and
 * setupAdImgViewAndSkipButton puts them on view and starts the countdown; startNoDataDispath_tiemr
 * is the other way out. Skip, a link or close tap and both timers end in remove(), where removed_
 * lets only the first call through. showWindow must come first, since setup and removal do nothing
 * without a window.
 */
#include "Notivo/InApp/Display/LaunchScreen.h"

#include <algorithm>

#include "Notivo/InApp/Display/DisplayStatistics.h"
#include "Notivo/InApp/Display/InAppLink.h"
#include "Notivo/InApp/InAppLog.h"
#include "Notivo/internal/PushLog.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace notivo::internal {
namespace {

constexpr std::int64_t kDefaultCountdown = 5;
// A launch screen stands for a few seconds, however long a message asks to be shown.
constexpr std::int64_t kLongestCountdown = 10;
constexpr const char* kDefaultSkipName = "跳过";

double nowMs() { return device::Device::current().clock().secondsSince1970() * 1000; }

LaunchLayout layout() { return LaunchLayout::ofScreen(ui::Screen::main().bounds()); }

// A one-second timer on a global queue, first firing at once, whose ticks run `tick` on the main
// queue while `owner` lives.
std::shared_ptr<dispatch::TimerSource> everySecond(std::weak_ptr<LaunchScreen> owner, void (LaunchScreen::*tick)()) {
  // The handler runs off the main thread, so it only passes the tick on. Holding the owner weakly
  // keeps the timer from prolonging the screen's life, and a tick that arrives after the screen is
  // gone does nothing.
  auto timer = dispatch::TimerSource::make(dispatch::Queue::global());
  timer->setEventHandler([owner, tick] {
    dispatch::Queue::main()->async([owner, tick] {
      if (auto self = owner.lock()) ((*self).*tick)();
    });
  });
  timer->setTimer(0, 1, 0);
  timer->resume();
  return timer;
}

std::string skipTitle(std::int64_t seconds, const std::string& name) { return std::to_string(seconds) + "  " + name; }

// The countdown's whole seconds for a message's display_time: the default for anything that is no
// number of at least one second, and at most kLongestCountdown (with a line).
std::int64_t countdownSeconds(const nlohmann::json& displayTime) {
  const double seconds = displayTime.is_number() ? displayTime.get<double>()
                                                 : static_cast<double>(OLPBaseModel::integerValue(displayTime));
  // Written as a negation so that NaN gets the default too. 0.5 gives 5, 3.7 is cut to 3 and 12
  // becomes 10; the upper bound is tested before the cast, so a huge number can't overflow the
  // integer.
  if (!(seconds >= 1)) return kDefaultCountdown;
  if (seconds <= static_cast<double>(kLongestCountdown)) return static_cast<std::int64_t>(seconds);
  internal::logPushLine(olcommon::kLogFlagWarning,
                        "The launch message's display time %@ is cut to %@ seconds.", shortJSON(displayTime),
                        std::to_string(kLongestCountdown));
  return kLongestCountdown;
}

}  // namespace

LaunchScreen::~LaunchScreen() {
  cancelCountdown();
  cancelNoDataTimer();
}

void LaunchScreen::showWindow() {
  LaunchLayout frames = layout();
  adwindow_ = std::make_shared<ui::Window>(frames.window());
  launchVc_ = std::make_shared<OLPADViewController>();
  adwindow_->setRootViewController(launchVc_);
  launchView_ = std::make_shared<ui::ImageView>(frames.window());
  launchView_->setImage(getLaunchImage());
  launchVc_->view()->addSubview(launchView_);
  // The pictures belong to the previous window, so they are dropped and made afresh on first use.
  // With startT_ back at 0, a removal before the first tick reports no display time.
  messageImgView_.reset();
  bottomImgView_.reset();
  skipButton_.reset();
  removed_ = false;
  startT_ = 0;
  countdownStartedAt_ = 0;
  adwindow_->setWindowLevel(ui::UIWindowLevelStatusBar + 1);
  adwindow_->makeKeyAndVisible();
}

void LaunchScreen::initViewFrame(const OLPADModel& model) {
  if (auto frame = layout().messageFrame(OLPBaseModel::integerValue(model.msg_type()))) messageFrame_ = *frame;
  if (messageImgView_) messageImgView_->setFrame(messageFrame_);
}

// Made on first use with the frame held then; initViewFrame moves the view if it already exists,
// so either order works. The screen owns the view and the view its recognizer, so the tap handler
// holds the screen weakly to avoid a cycle.
std::shared_ptr<ui::ImageView> LaunchScreen::messageImgView() {
  if (!messageImgView_) {
    messageImgView_ = std::make_shared<ui::ImageView>(messageFrame_);
    messageImgView_->setUserInteractionEnabled(true);
    messageImgView_->addGestureRecognizer(std::make_shared<ui::GestureRecognizer>([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->tapAction();
    }));
  }
  return messageImgView_;
}

std::shared_ptr<ui::ImageView> LaunchScreen::bottomImgView() {
  if (!bottomImgView_) {
    bottomImgView_ = std::make_shared<ui::ImageView>(layout().bottomFrame());
    bottomImgView_->setAlpha(0);
    bottomImgView_->setUserInteractionEnabled(true);
    bottomImgView_->addGestureRecognizer(std::make_shared<ui::GestureRecognizer>([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->tapBottomAction();
    }));
  }
  return bottomImgView_;
}

void LaunchScreen::setMessageImage(std::shared_ptr<ui::Image> image) { messageImgView()->setImage(std::move(image)); }

void LaunchScreen::setBottomImage(std::shared_ptr<ui::Image> image) {
  bottomImgView()->setImage(std::move(image));
  bottomImgView_->setAlpha(1);
}

void LaunchScreen::setupAdImgViewAndSkipButton(std::shared_ptr<OLPADModel> model) {
  // A call that comes after the window has gone is dropped here, before model_ or a timer is
  // touched.
  if (!adwindow_ || removed_) return;
  model_ = std::move(model);
  const OLPMsgInfoModel& info = model_->msg_info();
  skipButton_ = std::make_shared<ui::Button>(ui::ButtonType::custom);
  skipButton_->setFrame(layout().skipFrame());
  skipButton_->setBackgroundColor(ui::Color::black().withAlphaComponent(0.4));
  skipButton_->layer().masksToBounds = true;
  skipButton_->titleLabel()->setFont(ui::Font::systemFont(13));
  skipButton_->setHidden(OLPBaseModel::integerValue(info.display_button()) == 0);
  skipButton_->addTarget(shared_from_this(), &LaunchScreen::btnclick, ui::ControlEvent::touchUpInside);
  duration_ = countdownSeconds(info.display_time());
  std::string name = OLPBaseModel::stringValue(info.display_name());
  skipDisplayName_ = name.empty() ? kDefaultSkipName : name;
  skipButton_->setTitle(skipTitle(3, skipDisplayName_), ui::ControlStateBit::normal);
  startSkipButtonTimer();

  const auto& view = launchVc_->view();
  // The order is the stacking order: with the frame of msg_type 0 the message picture fills the
  // window and covers the bottom one, and the skip button lies above both.
  const std::shared_ptr<ui::View> shown[] = {bottomImgView(), messageImgView(), skipButton_};
  for (const auto& part : shown) {
    view->addSubview(part);
    part->setAlpha(0);
  }
  ui::View::animate(0.5, [&] {
    for (const auto& part : shown) part->setAlpha(1);
  });
}

void LaunchScreen::startNoDataDispath_tiemr(std::int64_t noDataDuration) {
  cancelNoDataTimer();
  auto countdown = std::make_shared<std::int64_t>(noDataDuration);
  auto timer = dispatch::TimerSource::make(dispatch::Queue::global());
  std::weak_ptr<dispatch::TimerSource> weakTimer = timer;
  timer->setEventHandler([weak = weak_from_this(), countdown, weakTimer] {
    dispatch::Queue::main()->async([weak, countdown, weakTimer] {
      auto self = weak.lock();
      auto timer = weakTimer.lock();
      // A tick may already be waiting on the main queue when the timer is cancelled; this drops
      // it.
      if (!self || !timer || timer->isCancelled()) return;
      // With noDataDuration 2 the first two ticks count down to 0 and the third, about two seconds
      // after the start, removes the window.
      if (*countdown <= 0) {
        timer->cancel();
        self->remove();
        return;
      }
      --*countdown;
    });
  });
  timer->setTimer(0, 1, 0);
  timer->resume();
  noDataTimer_ = timer;
}

void LaunchScreen::startSkipButtonTimer() {
  // Without this the no-data timer could take the window away in the middle of the countdown.
  cancelNoDataTimer();
  cancelCountdown();
  skipButtonTimer_ = everySecond(weak_from_this(), &LaunchScreen::countdownTick);
}

// With duration_ 5 the ticks show 5, 4, 3, 2, 1 and 0, and the sixth, about five seconds after the
// first, removes the window. A tick that was queued before a cancel is ignored by the first test.
void LaunchScreen::countdownTick() {
  if (!skipButtonTimer_ || skipButtonTimer_->isCancelled()) return;
  if (countdownStartedAt_ == 0) countdownStartedAt_ = nowMs();
  skipButton_->setTitle(skipTitle(duration_, skipDisplayName_), ui::ControlStateBit::normal);
  if (duration_ == 0) {
    cancelCountdown();
    startT_ = nowMs();
    remove();
    return;
  }
  --duration_;
  startT_ = nowMs();
}

void LaunchScreen::viewWillDisappear(bool) {
  if (duration_ > 0 && skipButtonTimer_) skipButtonTimer_->suspend();
}

void LaunchScreen::cancelCountdown() {
  if (skipButtonTimer_) skipButtonTimer_->cancel();
}

void LaunchScreen::cancelNoDataTimer() {
  if (noDataTimer_) noDataTimer_->cancel();
  noDataTimer_.reset();
}

void LaunchScreen::btnclick() {
  if (model_) {
    // Counted before remove(), which sends the message's counters, so that this close can go out
    // with them.
    OLPMessageStore::countStatistics(OLPBaseModel::stringValue(model_->msg_id()),
                                     OLPBaseModel::integerValue(model_->msg_type()), OLPStatisticsColumn::num_close);
  }
  cancelCountdown();
  remove();
}

void LaunchScreen::tapAction() {
  if (!model_) return;
  bool onePicture = OLPBaseModel::integerValue(model_->msg_type()) == 0;
  tapPicture(*messageImgView(), model_->msg_info().image(),
             onePicture ? OLPStatisticsColumn::num_open_full : OLPStatisticsColumn::num_open_top);
}

void LaunchScreen::tapBottomAction() {
  if (!model_) return;
  tapPicture(*bottomImgView(), model_->msg_info().bottom_image(), OLPStatisticsColumn::num_open_bottom);
}

void LaunchScreen::tapPicture(ui::ImageView& picture, const OLPActionModel& action, OLPStatisticsColumn column) {
  // Stops a second tap from being counted while the window fades. An action that is neither go_url
  // nor close is counted but leaves the window up, with this picture taking no more taps.
  picture.setUserInteractionEnabled(false);
  OLPMessageStore::countStatistics(OLPBaseModel::stringValue(model_->msg_id()),
                                   OLPBaseModel::integerValue(model_->msg_type()), column);
  const std::string kind = OLPBaseModel::stringValue(action.action_type());
  if (kind == "go_url") {
    cancelCountdown();
    remove();
    openUrlWithUrl(OLPBaseModel::stringValue(action.url()));
  } else if (kind == "close") {
    remove();
  }
}

void LaunchScreen::remove() {
  if (!adwindow_ || removed_) return;
  removed_ = true;
  cancelCountdown();
  cancelNoDataTimer();
  ui::Application::shared().setStatusBarHidden(false);
  if (startT_ != 0 && model_) {
    const std::string msgId = OLPBaseModel::stringValue(model_->msg_id());
    // A countdown started at 1000 and a removal at 4200 give 3200 ms. The clock can be set back
    // while the window is up, hence the floor of 0.
    auto shownFor = static_cast<std::int64_t>(std::max(0.0, nowMs() - countdownStartedAt_));
    OLPMessageStore::countStatistics(msgId, OLPBaseModel::integerValue(model_->msg_type()),
                                     OLPStatisticsColumn::num_duration, shownFor);
    sendCountersNow(msgId);
  }
  std::shared_ptr<ui::Window> window = adwindow_;
  ui::View::animate(0.3, [&] { window->setAlpha(0); }, [this, window](bool) {
    // Walks a copy of the list, since removing a view changes the window's own.
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>(window->subviews())) view->removeFromSuperview();
    window->setHidden(true);
    // showWindow may have put up a new window during the fade; only the faded one is let go.
    if (adwindow_ == window) adwindow_.reset();
  });
}

void LaunchScreen::openUrlWithUrl(const std::string& url) { openMessageLink(url, webViewClassString_()); }

}  // namespace notivo::internal
