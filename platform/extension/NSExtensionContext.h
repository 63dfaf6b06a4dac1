#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/extension/NSExtensionItem.h"

namespace extension {

// One request from a host to an extension. The extension reads the input items and completes the
// request once; the host then takes the returned items.
class NSExtensionContext {
 public:
  // Receives true when the request had already ended, so the returned items were dropped.
  using CompletionHandler = std::function<void(bool expired)>;

  explicit NSExtensionContext(std::vector<NSExtensionItem> inputItems = {})
      : inputItems_(std::move(inputItems)) {}

  const std::vector<NSExtensionItem>& inputItems() const { return inputItems_; }

  // Hands the items to the host. Only the first completion of an open request counts.
  void completeRequest(std::vector<NSExtensionItem> items, CompletionHandler completionHandler = nullptr);

  // Host side: ends the request and returns the items of its completion; absent when the
  // extension did not complete it. Later completions are expired.
  std::optional<std::vector<NSExtensionItem>> end();

 private:
  const std::vector<NSExtensionItem> inputItems_;
  std::mutex mutex_;
  bool ended_ = false;
  std::optional<std::vector<NSExtensionItem>> returnedItems_;
};

}  // namespace extension
