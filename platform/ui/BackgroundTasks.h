#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ui {

using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

// Work the app asked the device to let finish. Each task has kAllowanceSeconds on the device clock
// from its beginning; a task not ended by then expires: its expiration handler runs on the main
// queue and the task ends. Any thread.
class BackgroundTasks {
 public:
  static constexpr double kAllowanceSeconds = 30;

  BackgroundTasks();
  BackgroundTaskIdentifier begin(std::function<void()> expirationHandler);
  // Ending a task that has ended or expired does nothing.
  void end(BackgroundTaskIdentifier task);
  std::size_t count() const;
  // Drops every task without calling its handler (a new launch).
  void forgetAll();

 private:
  struct State {
    std::mutex mutex;
    BackgroundTaskIdentifier last = UIBackgroundTaskInvalid;
    std::map<BackgroundTaskIdentifier, std::function<void()>> running;
  };
  static void expire(const std::shared_ptr<State>& state, BackgroundTaskIdentifier task);

  const std::shared_ptr<State> state_;
};

}  // namespace ui
