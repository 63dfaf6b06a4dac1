#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/TimerSource.h"
#include "platform/ui/Image.h"

namespace notivo::internal {

// Waits for a message's picture while it downloads: a one-second timer on a global queue, first
// firing at once, hands each tick to the main queue, which looks into the image cache. With the
// picture there it calls `arrived` and stops; after `countdown` ticks without it, `gaveUp` and
// stops. It keeps itself alive until it stops. Made on any thread; ticks, callbacks and cancel
// run on the main queue.
class ImageWait : public std::enable_shared_from_this<ImageWait> {
 public:
  using Arrived = std::function<void(std::shared_ptr<ui::Image>)>;
  static std::shared_ptr<ImageWait> start(std::string url, int countdown, Arrived arrived, std::function<void()> gaveUp);

  void cancel();

 private:
  ImageWait(std::string url, int countdown, Arrived arrived, std::function<void()> gaveUp)
      : url_(std::move(url)), countdown_(countdown), arrived_(std::move(arrived)), gaveUp_(std::move(gaveUp)) {}
  void tick();

  const std::string url_;
  int countdown_;  // main queue only
  const Arrived arrived_;
  const std::function<void()> gaveUp_;
  std::shared_ptr<dispatch::TimerSource> timer_;
};

}  // namespace notivo::internal
