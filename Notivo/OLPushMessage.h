#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace notivo {

// The action types of click reports.
inline constexpr std::int64_t kClickActionReceived = 0;       // a service payload reached the app
inline constexpr std::int64_t kClickActionOpened = 1;         // opened (click policy 0), or an empty click
inline constexpr std::int64_t kClickActionRecalled = 4;       // a recall removed the delivered notification
inline constexpr std::int64_t kClickActionRecallMissed = 5;   // a recall found nothing to remove

// One remote-notification payload as the push service sends it: its message id ("d"), its click
// policy ("p": 0, 1 or 2), the alert text and badge of "aps", and when it was parsed.
class OLPushMessage {
 public:
  // Never fails: a payload of the wrong shape leaves fields empty or 0.
  static OLPushMessage initWithPushDictionary(const nlohmann::json& payload);

  const std::optional<std::string>& msgId() const { return msgId_; }
  const std::optional<std::string>& alert() const { return alert_; }
  std::int64_t badge() const { return badge_; }
  void setBadge(std::int64_t badge) { badge_ = badge; }
  std::int64_t clickPolicy() const { return clickPolicy_; }
  void setClickPolicy(std::int64_t policy) { clickPolicy_ = policy; }
  std::uint64_t ts() const { return ts_; }
  // Only payloads with a message id are the push service's.
  bool isFromOstrel() const { return msgId_ && !msgId_->empty(); }
  // "Message id [ID] alert [TEXT] badge [N] p [N]".
  std::string description() const;

 private:
  std::optional<std::string> msgId_;
  std::optional<std::string> alert_;
  std::int64_t badge_ = 0;
  std::int64_t clickPolicy_ = 0;
  std::uint64_t ts_ = 0;
};

}  // namespace notivo
