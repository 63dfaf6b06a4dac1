#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace olcommon {

// Takes an imprint key and its value (the empty text when the imprint does not set it); the error
// is always nothing.
using OLFilterImprintHandler =
    std::function<void(const std::string& key, const std::string& value, const std::optional<foundation::Error>& error)>;

// The registry of filter handlers: one per imprint key. A key with a handler is consumed by it and
// not kept in the stored imprint. A handler is called outside the registry's lock. Any thread.
class OLFilterImprint {
 public:
  static OLFilterImprint& sharedInstance();

  // With an empty key nothing happens; an empty handler removes the key's handler.
  void setFilterImprintKey(const std::string& key, OLFilterImprintHandler handler);
  // Whether the key has a handler (whose key the stored imprint would not keep).
  bool hasFilterImprintKey(const std::string& key);
  // Calls the key's handler with the value; false when the key has none.
  bool processFilterImprintKey(const std::string& key, const std::string& value);

 private:
  std::mutex mutex_;
  std::map<std::string, OLFilterImprintHandler> filterImprintDic_;  // guarded by mutex_
};

}  // namespace olcommon
