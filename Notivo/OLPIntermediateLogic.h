#pragma once

#include <optional>
#include <string>

namespace notivo {

class OLPushMessage;

// The push library's decisions: what a handed-over device token (or a push start) reports, and
// whether a payload's click is reported.
class OLPIntermediateLogic {
 public:
  OLPIntermediateLogic() = delete;

  // Raw token bytes, or nothing at a push start. A new token is stored (the one it replaces kept
  // as the old token) and reported as a register report whatever the day; the stored token is
  // reported as the report policy says (0 a register report once a day, 2 a launch report every
  // time, anything else nothing); a push start sends one launch report a day.
  static void registerDeviceToken(const std::optional<std::string>& token);
  // Reports the service's payloads of click policy 0 as opened (action type 1).
  static void prepareForClickReport(const OLPushMessage& message);
};

}  // namespace notivo
