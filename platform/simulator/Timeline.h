#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/device/Clock.h"

namespace device {
class Device;
}

namespace simulator {

// When a timeline's text is headed with the action it followed.
enum class Heading { whenSomethingAppeared, always };

// What a person saw on the device from a mark on, in order, each with its device time since the
// mark: progress displays (indicator and text), screens and alerts presented and dismissed, haptic
// signals, windows above the app shown, changed and hidden and views laid over the app (overlays)
// shown and removed, each with what it shows. Then what the app asked of the system in that time,
// one line each: URLs opened, review requests, share sheets, feedback mails and store pages, the
// kind and then the details as compact JSON.
//
//   +0.0s  progress [spinner] "Safari正在处理规则"
//   +1.0s  progress [success] "处理完成"
//   +1.0s  haptic notification success
//   +2.5s  progress dismissed
//   +3.0s  window changed: screen OLPADViewController, image Launchplaceholder, button "4  跳过"
//   openURL {"opened":true,"options":{},"url":"https://example.com"}
class Timeline {
 public:
  // Marks now: what the device recorded before is left out.
  explicit Timeline(const device::Device& device);

  std::string text() const;
  // The text under a line naming the action it followed ("> tap 广告拦截"); empty when nothing
  // appeared, unless `heading` is always.
  std::string textNamed(std::string_view action, Heading heading = Heading::whenSomethingAppeared) const;

 private:
  const device::Device& device_;
  const size_t firstRecord_;
  const device::Clock::TimePoint start_;
};

}  // namespace simulator
