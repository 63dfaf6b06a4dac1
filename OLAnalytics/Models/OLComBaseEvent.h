#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace olanalytics {

// The root of the analytics records: an event id and the creation time. Records are made on the
// caller's thread and then handed to the work queue, which alone touches them afterwards.
class OLComBaseEvent {
 public:
  // `ts` is now, in milliseconds since 1970.
  OLComBaseEvent();
  virtual ~OLComBaseEvent();
  OLComBaseEvent(const OLComBaseEvent&) = default;
  OLComBaseEvent& operator=(const OLComBaseEvent&) = default;

  // The archive: the archived fields under "self.<field>". Only `ts` here.
  virtual nlohmann::json encodeWithCoder() const;
  // Takes the archived fields back; the others keep what the record has.
  virtual void initWithCoder(const nlohmann::json& archive);
  // The debug line of the record while the library's log switch is on; none for this kind.
  virtual void outputOLLog() const {}

  std::string event_id;
  double ts = 0;
};

}  // namespace olanalytics
