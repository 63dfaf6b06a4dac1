/*
 * Polls the image cache from the main queue until the picture is there or the countdown runs out,
 * then calls one of the two callbacks.
 */
#include "Notivo/InApp/Display/ImageWait.h"

#include "Notivo/InApp/OLPDownloadManager.h"
#include "platform/dispatch/Queue.h"

namespace notivo::internal {

std::shared_ptr<ImageWait> ImageWait::start(std::string url, int countdown, Arrived arrived,
                                            std::function<void()> gaveUp) {
  std::shared_ptr<ImageWait> wait(new ImageWait(std::move(url), countdown, std::move(arrived), std::move(gaveUp)));
  OLPDownloadManager::startDownloadImageWithUrl(wait->url_);
  wait->timer_ = dispatch::TimerSource::make(dispatch::Queue::global());
  // The handler holds the wait until it stops (cancel drops the handler).
  wait->timer_->setEventHandler([wait] { dispatch::Queue::main()->async([wait] { wait->tick(); }); });
  wait->timer_->setTimer(0, 1, 0);
  wait->timer_->resume();
  return wait;
}

void ImageWait::cancel() {
  timer_->cancel();
  // Dropping the handler breaks the cycle of wait, timer and handler.
  timer_->setEventHandler(nullptr);
}

void ImageWait::tick() {
  // A tick already queued on the main queue can still arrive after cancel.
  if (timer_->isCancelled()) return;
  // With a countdown of 2, two ticks look for the picture and the third gives up.
  if (countdown_ <= 0) {
    cancel();
    if (gaveUp_) gaveUp_();
    return;
  }
  if (auto image = OLPDownloadManager::getImageByUrl(url_)) {
    cancel();
    arrived_(std::move(image));
    return;
  }
  --countdown_;
}

}  // namespace notivo::internal
