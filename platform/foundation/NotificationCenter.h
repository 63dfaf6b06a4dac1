#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dispatch {
class Queue;
}

namespace foundation {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  // The sender, if any; observers filter on it by identity.
  std::shared_ptr<void> object;
  UserInfo userInfo;

  // The user-info value under `key` if it is there and holds a T, else null.
  template <typename T>
  const T* value(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

// Delivers posted notifications to the observers of their name.
//
//   auto token = foundation::NotificationCenter::defaultCenter().addObserver(
//       "BlockFilterChangedNotification", [this](const foundation::Notification&) { reload(); });
//   foundation::NotificationCenter::defaultCenter().post("BlockFilterChangedNotification");
//   foundation::NotificationCenter::defaultCenter().removeObserver(token);
//
// Thread-safe. Observers may add or remove observers from inside a callback.
class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;
  using Token = std::uint64_t;

  NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;
  ~NotificationCenter();

  // The current device's centre.
  static NotificationCenter& defaultCenter();

  // Observes posts of `name`; with `object`, only those whose object is that one (the centre
  // does not keep it alive); with `queue`, the callback runs there (at once when the poster is
  // already on that queue) instead of on the posting thread.
  Token addObserver(std::string name, Callback callback, const std::shared_ptr<void>& object = nullptr,
                    std::shared_ptr<dispatch::Queue> queue = nullptr);
  // Once this returns, no call of the observer begins, not even from a post under way.
  void removeObserver(Token token);

  // Calls the observers of the name, in the order they were added, before returning (observers
  // that named a queue get the notification through it).
  void post(const Notification& notification);
  void post(std::string name, std::shared_ptr<void> object = nullptr, UserInfo userInfo = {});

 private:
  struct Observer;

  std::mutex mutex_;
  Token nextToken_ = 1;
  std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace foundation
