#pragma once

#include <optional>

#include "Notivo/OLPushMessage.h"

namespace notivo {

// Times one displayed in-app message on the device clock.
class OLPSession {
 public:
  OLPSession() = default;
  explicit OLPSession(std::optional<OLPushMessage> message) : message_(std::move(message)) {}
  static OLPSession initWithMessage(std::optional<OLPushMessage> message) { return OLPSession(std::move(message)); }

  // Starts timing now; true.
  bool startSession();
  // False when not started; else measures the seconds since the start and stops.
  bool stopSession();
  // The last measured duration, in seconds.
  double duration() const { return durationTime_; }

  const std::optional<OLPushMessage>& message() const { return message_; }
  void setMessage(std::optional<OLPushMessage> message) { message_ = std::move(message); }
  // Seconds since 1970; none while stopped.
  const std::optional<double>& startTime() const { return startTime_; }
  void setStartTime(std::optional<double> startTime) { startTime_ = startTime; }
  double durationTime() const { return durationTime_; }
  void setDurationTime(double durationTime) { durationTime_ = durationTime; }

 private:
  std::optional<OLPushMessage> message_;
  std::optional<double> startTime_;
  double durationTime_ = 0;
};

}  // namespace notivo
