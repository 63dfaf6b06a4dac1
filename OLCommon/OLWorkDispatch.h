#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace dispatch {
class Queue;
}

namespace olcommon {

class LibraryContext;

// One unit of work for the dispatcher: its type and its object (nothing, a dictionary as
// nlohmann::json, or a record the sending component knows).
struct OLDispatchEvent {
  std::int32_t eEventType = 0;
  std::any object;
};

// A status record handed to blocks registered with the core.
struct OLDispatchObject {
  std::int16_t eStatus = 0;
  std::any object;
};

// The core's own event types.
inline constexpr std::int32_t kEventComponentEnvelope = 1;  // an envelope of the sending component alone
inline constexpr std::int32_t kEventIdleEnvelope = 2;       // one envelope of every component
inline constexpr std::int32_t kEventDeviceInformation = 3;  // once per process, when activated
inline constexpr std::int32_t kEventActivation = 4;         // once per process
inline constexpr std::int32_t kEventCacheReplay = 5;        // envelopes from the upload cache's rows
inline constexpr std::int32_t kEventSessionStart = 6;       // the session start before activation
inline constexpr std::int32_t kEventDeviceIdentifier = 7;   // the device-identifier module's data

// What sends idle work (type 2): {"olIdleFrom": one of these}.
inline constexpr const char* kIdleFromKey = "olIdleFrom";
inline constexpr const char* kIdleFromNetwork = "olNetwork";
inline constexpr const char* kIdleFromReachability = "olReachability";
inline constexpr const char* kIdleFromAppActivate = "olAppActivate";

inline constexpr const char* kWorkQueueLabel = "serial.ostrel.sdk.queue";

// A part of the library with work of its own (analytics, push). The dispatcher calls it on the
// work queue only.
class OLWorkComponent {
 public:
  virtual ~OLWorkComponent() = default;
  // Every event type the core does not handle itself.
  virtual void workEvent(const OLDispatchEvent& event) = 0;
  // Report data that fits `budget` bytes of JSON: {"header": {...}, "content": {...}}; null or an
  // empty object when there is nothing.
  virtual nlohmann::json setupReportData(std::int64_t budget) = 0;
  // Whether to join a shared envelope now, given the idle event's object. Nothing when the
  // component does not answer this, and then it always joins.
  virtual std::optional<bool> shoudleSetupReportDataWithContext(const std::any& context) { return std::nullopt; }
  // The build result of an envelope made from this component's data.
  virtual void removeCacheData(const nlohmann::json& result) = 0;
};

// Runs every unit of library work on one serial queue, "serial.ostrel.sdk.queue", in the order
// sent. Types 1 to 7 are the core's own; any other goes to the component that sent it. A
// component joins the list the first time it is sent with, and stays.
//
//   olcommon::OLWorkDispatch::sendEvent(nlohmann::json{{"olIdleFrom", "olAppActivate"}}, 2, nullptr);
//
// Sending never fails the caller; any thread.
class OLWorkDispatch : public std::enable_shared_from_this<OLWorkDispatch> {
 public:
  explicit OLWorkDispatch(std::weak_ptr<LibraryContext> library);

  static OLWorkDispatch& sharedInstance();
  static void sendEvent(std::any object, std::int32_t type, std::shared_ptr<OLWorkComponent> component);
  static std::shared_ptr<dispatch::Queue> getWorkQueue();
  // Whether the caller runs on the work queue.
  static bool isInWorkQueue();

  // Queues the event, holding the dispatcher weakly.
  void dispatchEvent(OLDispatchEvent event, std::shared_ptr<OLWorkComponent> component);
  const std::shared_ptr<dispatch::Queue>& workQueue() const { return workQueue_; }
  std::vector<std::shared_ptr<OLWorkComponent>> components() const;
  void setComponents(std::vector<std::shared_ptr<OLWorkComponent>> components);

 private:
  void run(const OLDispatchEvent& event, const std::shared_ptr<OLWorkComponent>& component);

  const std::weak_ptr<LibraryContext> library_;
  const std::shared_ptr<dispatch::Queue> workQueue_;
  std::mutex sendMutex_;  // serialises the hand-off to the queue
  mutable std::mutex componentsMutex_;
  std::vector<std::shared_ptr<OLWorkComponent>> components_;  // guarded by componentsMutex_
};

}  // namespace olcommon
