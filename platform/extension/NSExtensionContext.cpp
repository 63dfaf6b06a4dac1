/*
 * Settles under one mutex whether a completion or the end of the request came first.
 */
#include "platform/extension/NSExtensionContext.h"

#include <utility>

namespace extension {

void NSExtensionContext::completeRequest(std::vector<NSExtensionItem> items, CompletionHandler completionHandler) {
  bool expired;
  {
    std::lock_guard lock(mutex_);
    expired = ended_ || returnedItems_.has_value();
    if (!expired) returnedItems_ = std::move(items);
  }
  // Called after the lock is released, so the handler may call back into the context without
  // deadlock.
  if (completionHandler) completionHandler(expired);
}

std::optional<std::vector<NSExtensionItem>> NSExtensionContext::end() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  return std::exchange(returnedItems_, std::nullopt);
}

}  // namespace extension
