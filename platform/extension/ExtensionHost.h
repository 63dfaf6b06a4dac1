#pragma once

#include <string>
#include <vector>

#include "platform/extension/NSExtensionItem.h"
#include "platform/extension/PlugIn.h"

namespace extension {

struct RequestResult {
  enum class Status {
    completed,     // the extension completed the request with `items`
    notCompleted,  // the extension returned without completing it
    notFound,      // no extension of that identifier and kind in the main bundle
    loadFailed,    // its plug-in could not be loaded; `detail` says why
  };
  Status status;
  std::vector<NSExtensionItem> items;
  std::string detail;
};

// Runs one request of an extension of the main bundle as the system would: loads its plug-in,
// creates its principal object and begins the request, synchronously on the calling thread.
RequestResult performRequest(const std::string& bundleIdentifier, ExtensionPoint extensionPoint,
                             std::vector<NSExtensionItem> inputItems);

}  // namespace extension
