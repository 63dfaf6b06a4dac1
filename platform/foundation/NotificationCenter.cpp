/*
 * Keeps observers in the order added and hands each posted notification to those that match. A
 * post picks its observers under the mutex, releases it, and then calls them directly or through
 * their queues. Because callbacks run unlocked, they may add or remove observers; the shared
 * pointers and the removed flag carry the outcome to deliveries already picked or queued.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"

namespace foundation {

struct NotificationCenter::Observer {
  Token token;
  std::string name;
  bool filtersObject;
  std::weak_ptr<void> object;
  std::shared_ptr<dispatch::Queue> queue;
  Callback callback;
  // Atomic because deliver reads it without the mutex, possibly on another thread.
  std::atomic<bool> removed{false};

  bool matches(const Notification& notification) const {
    if (notification.name != name) return false;
    if (!filtersObject) return true;
    std::shared_ptr<void> wanted = object.lock();
    // An expired object and a notification without one are both null; without the null check they
    // would match.
    return wanted != nullptr && wanted.get() == notification.object.get();
  }

  void deliver(const Notification& notification) const {
    if (!removed) callback(notification);
  }
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() { return device::Device::current().notificationCenter(); }

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Callback callback,
                                                          const std::shared_ptr<void>& object,
                                                          std::shared_ptr<dispatch::Queue> queue) {
  auto observer = std::make_shared<Observer>();
  observer->name = std::move(name);
  // Remembered apart because an expired weak pointer looks like one never set, and the filter must
  // not widen to every object.
  observer->filtersObject = object != nullptr;
  observer->object = object;
  observer->queue = std::move(queue);
  observer->callback = std::move(callback);
  std::lock_guard lock(mutex_);
  observer->token = nextToken_++;
  observers_.push_back(std::move(observer));
  return observers_.back()->token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(observers_.begin(), observers_.end(),
                         [token](const std::shared_ptr<Observer>& observer) { return observer->token == token; });
  if (it == observers_.end()) return;
  (*it)->removed = true;
  observers_.erase(it);
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Observer>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const std::shared_ptr<Observer>& observer : observers_) {
      if (observer->matches(notification)) matching.push_back(observer);
    }
  }
  for (const std::shared_ptr<Observer>& observer : matching) {
    if (observer->queue == nullptr || observer->queue->isCurrent()) {
      observer->deliver(notification);
    } else {
      // Captures copies: the caller's notification may be gone, and the observer erased from the
      // list, before the queue runs this.
      observer->queue->async([observer, notification] { observer->deliver(notification); });
    }
  }
}

void NotificationCenter::post(std::string name, std::shared_ptr<void> object, UserInfo userInfo) {
  post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

}  // namespace foundation
