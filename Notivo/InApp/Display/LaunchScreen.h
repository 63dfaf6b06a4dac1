#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Notivo/InApp/Display/LaunchLayout.h"
#include "Notivo/InApp/Display/OLPADViewController.h"
#include "Notivo/InApp/OLPADModel.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "platform/dispatch/TimerSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace notivo::internal {

// The launch-screen window: it covers the screen (at the status bar's level + 1) with the app's
// launch image, then either shows the message's picture(s) with a skip button and a countdown,
// or goes at once (the no-data timer). Its removal reports the display time and sends the
// message's counters, once per window. Main thread; the timers tick on a global queue and hand
// each tick to the main queue.
class LaunchScreen : public std::enable_shared_from_this<LaunchScreen> {
 public:
  explicit LaunchScreen(std::function<std::string()> webViewClassString)
      : webViewClassString_(std::move(webViewClassString)) {}
  ~LaunchScreen();

  // A new window with the launch image, made key and visible (an earlier one stays as it is).
  void showWindow();
  // The picture's frame for the message's type (other types keep the frame).
  void initViewFrame(const OLPADModel& model);
  void setMessageImage(std::shared_ptr<ui::Image> image);
  void setBottomImage(std::shared_ptr<ui::Image> image);
  // Shows the pictures and the skip button over the launch image and starts the countdown of the
  // message's display_time: 5 s when that is below 1 s or no number, at most 10 s.
  void setupAdImgViewAndSkipButton(std::shared_ptr<OLPADModel> model);

  // The no-data timer: removes the window at its first tick (a countdown of noDataDuration).
  void startNoDataDispath_tiemr(std::int64_t noDataDuration = 0);
  void startSkipButtonTimer();
  // Pauses the countdown while seconds are left.
  void viewWillDisappear(bool animated);

  // The person's actions: skip, tap on the (top) picture, tap on the bottom picture.
  void btnclick();
  void tapAction();
  void tapBottomAction();
  // Shows the status bar, reports the display time and the counters, and fades the window out.
  void remove();
  void openUrlWithUrl(const std::string& url);

  const std::shared_ptr<ui::Window>& adwindow() const { return adwindow_; }
  const std::shared_ptr<OLPADViewController>& launchVc() const { return launchVc_; }
  std::shared_ptr<ui::ImageView> messageImgView();
  std::shared_ptr<ui::ImageView> bottomImgView();
  std::shared_ptr<ui::Button> skipButton() const { return skipButton_; }
  ui::Rect messageFrame() const { return messageFrame_; }
  std::int64_t duration() const { return duration_; }
  double startT() const { return startT_; }

 private:
  void countdownTick();
  void cancelCountdown();
  void cancelNoDataTimer();
  void tapPicture(ui::ImageView& picture, const OLPActionModel& action, OLPStatisticsColumn column);

  const std::function<std::string()> webViewClassString_;
  std::shared_ptr<ui::Window> adwindow_;
  std::shared_ptr<OLPADViewController> launchVc_;
  std::shared_ptr<ui::ImageView> launchView_;
  std::shared_ptr<ui::ImageView> messageImgView_;
  std::shared_ptr<ui::ImageView> bottomImgView_;
  std::shared_ptr<ui::Button> skipButton_;
  ui::Rect messageFrame_;
  std::shared_ptr<dispatch::TimerSource> noDataTimer_;
  std::shared_ptr<dispatch::TimerSource> skipButtonTimer_;
  std::int64_t duration_ = 0;
  std::string skipDisplayName_;
  std::shared_ptr<OLPADModel> model_;
  double startT_ = 0;              // the last countdown tick, ms since 1970; 0 before the first
  double countdownStartedAt_ = 0;  // the first countdown tick, ms since 1970
  bool removed_ = false;           // the current window's removal has run
};

}  // namespace notivo::internal
