#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace olcommon {

// What wants to hear of imprint keys after an upload answer's imprint has been merged.
class OLImprintObserver {
 public:
  virtual ~OLImprintObserver() = default;
  // The key's new value and the one it had before; nothing where there was none or it was unset.
  virtual void imprintObserveValueForImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                                                const std::optional<std::string>& oldValue) = 0;
};

// The registry of imprint observers: per key, its observers in registration order, each at most
// once. Observers are called outside the registry's lock, on a copy of the list taken under it, so
// an observer may register or unregister (itself too) while it is called. Any thread.
class OLImprintObserverManager {
 public:
  static OLImprintObserverManager& sharedInstance();

  // False when the key is empty or there is no observer.
  bool registerImprintKey(const std::string& key, const std::shared_ptr<OLImprintObserver>& observer);
  // Drops the observer from the key's list, and the key with its last observer.
  bool unregisterImprintKey(const std::string& key, const std::shared_ptr<OLImprintObserver>& observer);
  // Tells every observer of the key, in registration order.
  void processImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                         const std::optional<std::string>& oldValue);
  bool existImprintObserver() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::shared_ptr<OLImprintObserver>>> obDic_;  // guarded by mutex_
};

}  // namespace olcommon
