#pragma once

#include <mutex>
#include <utility>

namespace simulator::internal {

// A report a library linked into the program gives the device tool (its waiting envelopes, its
// analytics store); empty until given. Any thread.
template <typename Report>
class ReportHook {
 public:
  void set(Report report) {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
  }
  Report get() const {
    std::lock_guard lock(mutex_);
    return report_;
  }

 private:
  mutable std::mutex mutex_;
  Report report_;  // guarded by mutex_
};

}  // namespace simulator::internal
