#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace olcommon {

// What hears of the remote configuration's replies, always on the main queue. Each notice is
// optional: the default does nothing. The user info, when there is one, is {"trackId": ts} of the
// reply concerned.
class OLRemoteConfigDelegate {
 public:
  virtual ~OLRemoteConfigDelegate() = default;
  // A reply arrived; the status is the request's (1 received).
  virtual void remoteConfigFetched(long status, const std::optional<foundation::Error>& error,
                                   const std::optional<nlohmann::json>& userInfo) {}
  // Status 1 when a reply is ready, 0 when none is.
  virtual void remoteConfigReady(long status, const std::optional<foundation::Error>& error,
                                 const std::optional<nlohmann::json>& userInfo) {}
  // Status 2 when a reply is active, 0 when none is.
  virtual void remoteConfigActivated(long status, const std::optional<foundation::Error>& error,
                                     const std::optional<nlohmann::json>& userInfo) {}
};

}  // namespace olcommon
