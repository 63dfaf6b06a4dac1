// OLInternalUtil's address texts, tap recorder and motion helpers, which nothing in the app calls.

#include <arpa/inet.h>

#include "OLCommon/OLInternalUtil.h"
#include "OLCommon/OLUtils.h"
#include "platform/objc/Class.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace olcommon {

std::string OLInternalUtil::formatIPV4Address(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &address, text, sizeof text) ? text : "";
}

std::string OLInternalUtil::formatIPV6Address(const in6_addr& address) {
  // IPv6 text is longer, so it needs its own buffer size; inet_ntop returns null when the buffer
  // is too small.
  char text[INET6_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET6, &address, text, sizeof text) ? text : "";
}

void OLInternalUtil::appActivate() {
  std::shared_ptr<ui::Window> window = ui::Application::shared().keyWindow();
  if (!window) return;
  std::shared_ptr<ui::GestureRecognizer> recognizer;
  {
    // Held only while the recognizer is made or read. The window is called after release, so a tap
    // handled during that call could still take the same mutex in connectGestureRecognized.
    std::lock_guard lock(tapMutex_);
    // Made once and reused, so repeated activations hand the window the same recognizer.
    if (!testTapRecognizer_) {
      // The window may outlive this object: the recognizer holds it weakly.
      testTapRecognizer_ = std::make_shared<ui::GestureRecognizer>([weak = weak_from_this()] {
        // The locked pointer keeps the object alive until the tap is recorded. For an object not
        // owned by a shared_ptr the weak pointer is empty and taps do nothing.
        if (std::shared_ptr<OLInternalUtil> alive = weak.lock()) alive->connectGestureRecognized();
      });
    }
    recognizer = testTapRecognizer_;
  }
  window->addGestureRecognizer(std::move(recognizer));
}

void OLInternalUtil::connectGestureRecognized() {
  std::lock_guard lock(tapMutex_);
  muttaparray_.push_back(OLUtils::UTCIntervalMS());
}

std::vector<std::uint64_t> OLInternalUtil::muttaparray() const {
  std::lock_guard lock(tapMutex_);
  // Returns a copy taken under the lock, so the caller can walk through it while new taps are
  // added.
  return muttaparray_;
}

std::shared_ptr<ui::GestureRecognizer> OLInternalUtil::testTapRecognizer() const {
  std::lock_guard lock(tapMutex_);
  return testTapRecognizer_;
}

bool OLInternalUtil::isGAvailable(const std::shared_ptr<objc::Object>& manager) {
  objc::Value answer;
  OLUtils::invoke(manager, "isGyroAvailable", {}, &answer);
  // Without a boolean answer the result is false, so a missing manager reads as no gyroscope.
  return answer.boolean().value_or(false);
}

void OLInternalUtil::stopGyroUpdates(const std::shared_ptr<objc::Object>& manager) {
  OLUtils::invoke(manager, "stopGyroUpdates", {});
}

void OLInternalUtil::setObj(const std::shared_ptr<objc::Object>& manager, double interval) {
  OLUtils::invoke(manager, "setGyroUpdateInterval:", {interval});
}

OLInternalUtil::RotationRate OLInternalUtil::getrotationRateWithObj(const std::shared_ptr<objc::Object>& manager) {
  objc::Value answer;
  OLUtils::invoke(manager, "rotationRate", {}, &answer);
  // This reference points into answer, which therefore has to stay in scope until the axes are
  // read.
  const nlohmann::json& rate = answer.plist();
  if (!rate.is_object()) return {};
  auto axis = [&](const char* key) {
    auto found = rate.find(key);
    // Each axis falls back on its own: {"x": 1.5, "y": "a"} gives 1.5, 0 and 0.
    return found != rate.end() && found->is_number() ? found->get<double>() : 0.0;
  };
  return {axis("x"), axis("y"), axis("z")};
}

}  // namespace olcommon
