/*
 * Holds one handler for each imprint key and runs it on request, telling the caller whether there
 * was one. One mutex guards registering, removing and looking up.
 */
#include "OLCommon/package/OLFilterImprint.h"

#include "OLCommon/LibraryContext.h"
#include "OLCommon/internal/EnvelopeLayer.h"

namespace olcommon {

OLFilterImprint& OLFilterImprint::sharedInstance() {
  internal::EnvelopeLayer& layer = LibraryContext::current().envelopeLayer();
  return internal::madeOnce(layer.filtersOnce, layer.filters, [] { return std::make_unique<OLFilterImprint>(); });
}

void OLFilterImprint::setFilterImprintKey(const std::string& key, OLFilterImprintHandler handler) {
  if (key.empty()) return;
  std::lock_guard lock(mutex_);
  // An empty handler is never stored, because calling an empty std::function throws.
  if (handler) {
    filterImprintDic_[key] = std::move(handler);
  } else {
    filterImprintDic_.erase(key);
  }
}

bool OLFilterImprint::hasFilterImprintKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  return filterImprintDic_.contains(key);
}

bool OLFilterImprint::processFilterImprintKey(const std::string& key, const std::string& value) {
  OLFilterImprintHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto found = filterImprintDic_.find(key);
    if (found == filterImprintDic_.end()) return false;
    // Calling a copy after the lock is released lets a handler register or remove handlers without
    // a deadlock, and keeps it alive if another thread removes it meanwhile.
    handler = found->second;
  }
  handler(key, value, std::nullopt);
  return true;
}

}  // namespace olcommon
