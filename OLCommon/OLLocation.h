#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "OLCommon/OLWorkDispatch.h"
#include "platform/objc/Class.h"

namespace olcommon {

// One location fix from the device's location service, kept in the settings cache under
// "amaploc" (internal/LocationRecord.h): plain in memory, sealed in the persistent store. The
// service is reached by class and method names only, once its framework loads; without it no fix
// is ever asked for.
//
// The class is registered by name ("OLLocation"): "loadModule" answers YES, "registerOnceBlock:"
// takes a block that is called with the status record as two arguments (eStatus, object), and its
// shared instance is the location manager's delegate. A request is answered on the main queue:
// status 0 with the new location object, or status 1 with the error. While location services are
// off no request is made and the block is never called.
//
// Call it on the main queue, where the manager answers; the waiting blocks are guarded by a lock.
class OLLocation final : public objc::Object {
 public:
  using OnceBlock = std::function<void(const OLDispatchObject&)>;
  struct Coordinate {
    double latitude = 0;
    double longitude = 0;
  };
  static constexpr std::int64_t kOnceRequestPending = 1;
  static constexpr std::int64_t kLoopObserversRegistered = 2;

  explicit OLLocation(std::shared_ptr<const objc::Class> objcClass);

  static bool loadModule() { return true; }
  static void registerOnceBlock(OnceBlock block);
  // Made once per library, with its manager and as the manager's delegate.
  static std::shared_ptr<OLLocation> sharedInstance();

  // Queues `block` for the next fix and starts updating, unless location services are off.
  void onceWithBlock(OnceBlock block);
  // The manager's delegate callbacks: locations arrived, or the manager failed.
  void locationManager(const std::shared_ptr<objc::Object>& manager,
                       const std::vector<std::shared_ptr<objc::Object>>& locations);
  void locationManager(const std::shared_ptr<objc::Object>& manager, const std::shared_ptr<objc::Object>& error);
  static void processBlocks(const std::vector<OnceBlock>& blocks, const std::shared_ptr<objc::Object>& object,
                            std::int16_t eType);

  // A new "CLLocationManager" once "CoreLocation.framework" loads; nullptr otherwise.
  static std::shared_ptr<objc::Object> createLocationManager();
  void olSetLocationManagerDelegate(const std::shared_ptr<objc::Object>& delegate);
  bool olLocationServicesEnabled() const;
  void olStartUpdatingLocation();
  void olStopUpdatingLocation();
  // (0, 0) when the location does not answer.
  static Coordinate olCoordinateWithLocation(const std::shared_ptr<objc::Object>& location);
  // nullptr when "CLLocation" is missing.
  static std::shared_ptr<objc::Object> olCreateCLLocationWithLatitude(double latitude, double longitude);

  std::int64_t iLocType() const;
  // Reserved for continuous observers; nothing in the app fills it.
  std::size_t loopObserverCount() const;

  // The object's answer to the selector, with the argument when the selector takes one; nil when
  // there is no object or it does not answer. Nothing in the app calls it.
  static objc::Value reflectObjectInner(const std::shared_ptr<objc::Object>& object, std::string_view selector,
                                        const objc::Value& argument);

 private:
  // Under the lock: clears the pending request and takes its blocks; none when nothing waits.
  std::vector<OnceBlock> takePendingBlocks();
  // Keeps the fix in the in-memory layer and, sealed, in the persistent store.
  static void cacheFix(const Coordinate& coordinate);

  std::shared_ptr<objc::Object> locMgr_;  // set once, by sharedInstance
  mutable std::mutex onceBlocksMutex_;
  std::int64_t iLocType_ = 0;           // guarded by onceBlocksMutex_
  std::vector<OnceBlock> onceBlocks_;  // guarded by onceBlocksMutex_
  std::vector<OnceBlock> loopObservers_;  // guarded by onceBlocksMutex_
};

}  // namespace olcommon
