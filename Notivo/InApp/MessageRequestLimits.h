#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace notivo {

// The two kinds of message request that are counted and limited.
enum class MessageRequestKind { launch, card };

// The launch and card requests' bookkeeping in the standard user defaults: their success and
// failure counters (total and today's, today starting from 0 at a new day's first count, days at
// GMT+0800), the service's minimum intervals with the last reply times, and the card labels ever
// asked for (at most 10). An interval is a number of seconds from 0 to a week (604800); any other
// value, from the service or stored by an earlier version, is refused with a line and holds
// nothing back. Values are read and written without a lock of their own; the requests run one at
// a time per kind.
class MessageRequestLimits {
 public:
  // The format of the line that refuses an interval.
  static constexpr const char* kRefusedIntervalLine =
      "The message service's interval %@ = %@ is no number of 0 to %@ seconds; it is not kept.";

  MessageRequestLimits() = delete;

  // "%ld.%ld.%ld.%ld": total successes, successes today, total failures, failures today.
  static std::string counterText(MessageRequestKind kind);
  static void countSuccess(MessageRequestKind kind);
  static void countFailure(MessageRequestKind kind);

  // "kOLPADUserDefaultKeyForLaunchADPostLimited", or the label followed by "PostLimited".
  static std::string lastReplyKey(MessageRequestKind kind, const std::string& label = "");
  // Puts the interval of the pmode in force, then whether that much time has passed since the
  // last reply (the first request always passes). A stored interval is read as a number (a text
  // by its leading number) and kept as one.
  static bool mayRequest(const std::string& pmode, const std::string& lastReplyKey);
  // A reply came now.
  static void recordReplyTime(const std::string& lastReplyKey);
  // The reply's "sduration" and "pduration" inside "data", as numbers; absent or refused ones
  // removed.
  static void recordIntervals(const nlohmann::json& reply);

  // Forgets the stored app version when the build changed, then admits a label already asked
  // for, or a new one while fewer than 10 are known.
  static bool admitLabel(const std::string& label);
};

}  // namespace notivo
