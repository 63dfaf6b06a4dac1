/*
 * Turns a remote-notification payload into a message object, and a message into one line of text;
 * an exception while parsing is logged, and the message is returned without its id and alert.
 */
#include "Notivo/OLPushMessage.h"

#include "Notivo/OLPUtils.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/OLUtils.h"

namespace notivo {

OLPushMessage OLPushMessage::initWithPushDictionary(const nlohmann::json& payload) {
  using olcommon::kLogFlagInfo;
  OLPushMessage message;
  internal::logPush(kLogFlagInfo, "push_notivo_debug5", internal::compactJSON(payload));
  try {
    message.msgId_ = OLPUtils::getStringFromDictionary(payload, "d");
    const std::int64_t policy = OLPUtils::getIntergerFromDictionary(payload, "p");
    // A policy outside 0 to 2 becomes 0: 2 stays 2, while 3 and -1 both give 0.
    message.setClickPolicy(policy >= 0 && policy <= 2 ? policy : 0);
    const nlohmann::json aps = OLPUtils::getDictionaryFromDictionary(payload, "aps");
    const auto alert = aps.find("alert");
    if (alert != aps.end() && alert->is_string()) {
      message.alert_ = alert->get<std::string>();
    } else if (alert != aps.end() && alert->is_object()) {
      message.alert_ = OLPUtils::getStringFromDictionary(*alert, "body");
    } else {
      internal::logPush(kLogFlagInfo, "push_notivo_debug6", internal::compactJSON(payload));
    }
    const std::int64_t badge = OLPUtils::getIntergerFromDictionary(aps, "badge");
    // kNoInteger is a marker and not a count, so it must not be kept as a badge.
    message.setBadge(badge == kNoInteger ? 0 : badge);
    message.ts_ = olcommon::OLUtils::UTCIntervalMS();
  } catch (const std::exception& error) {
    internal::logPush(kLogFlagInfo, "push_notivo_error3", std::string(error.what()));
    // With the id gone, isFromOstrel() is false and no receipt is reported. The time is set last
    // in the try block, so it is still 0 here.
    message.msgId_.reset();
    message.alert_.reset();
  }
  return message;
}

std::string OLPushMessage::description() const {
  return "Message id [" + msgId_.value_or("(null)") + "] alert [" + alert_.value_or("(null)") + "] badge [" +
         std::to_string(badge_) + "] p [" + std::to_string(clickPolicy_) + "]";
}

}  // namespace notivo
