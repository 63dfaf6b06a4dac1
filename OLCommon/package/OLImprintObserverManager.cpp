/*
 * Keeps a map from imprint key to its observers and calls them when that key is processed.
 * Registering and unregistering edit the map under one mutex and leave no key with an empty list,
 * so testing the map for emptiness answers whether anyone listens. The shared instance is held by
 * the current library context's envelope layer.
 */
#include "OLCommon/package/OLImprintObserverManager.h"

#include <algorithm>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/internal/EnvelopeLayer.h"

namespace olcommon {

OLImprintObserverManager& OLImprintObserverManager::sharedInstance() {
  internal::EnvelopeLayer& layer = LibraryContext::current().envelopeLayer();
  return internal::madeOnce(layer.observersOnce, layer.observers, [] { return std::make_unique<OLImprintObserverManager>(); });
}

bool OLImprintObserverManager::registerImprintKey(const std::string& key,
                                                  const std::shared_ptr<OLImprintObserver>& observer) {
  if (key.empty() || !observer) return false;
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<OLImprintObserver>>& observers = obDic_[key];
  // Observers are compared by pointer, so two distinct objects are both kept.
  if (std::find(observers.begin(), observers.end(), observer) == observers.end()) observers.push_back(observer);
  return true;
}

bool OLImprintObserverManager::unregisterImprintKey(const std::string& key,
                                                    const std::shared_ptr<OLImprintObserver>& observer) {
  if (key.empty() || !observer) return false;
  std::lock_guard lock(mutex_);
  auto found = obDic_.find(key);
  // An unknown key still counts as success; false is kept for unusable arguments.
  if (found == obDic_.end()) return true;
  std::erase(found->second, observer);
  if (found->second.empty()) obDic_.erase(found);
  return true;
}

void OLImprintObserverManager::processImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                                                 const std::optional<std::string>& oldValue) {
  std::vector<std::shared_ptr<OLImprintObserver>> observers;
  {
    std::lock_guard lock(mutex_);
    auto found = obDic_.find(key);
    if (found == obDic_.end()) return;
    // The copied pointers keep observers alive during the calls, so one unregistered meanwhile may
    // still be called.
    observers = found->second;
  }
  for (const std::shared_ptr<OLImprintObserver>& observer : observers) {
    observer->imprintObserveValueForImprintKey(key, newValue, oldValue);
  }
}

bool OLImprintObserverManager::existImprintObserver() const {
  std::lock_guard lock(mutex_);
  return !obDic_.empty();
}

}  // namespace olcommon
