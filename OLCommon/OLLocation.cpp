#include "OLCommon/OLLocation.h"

#include <utility>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/LocationRecord.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

constexpr const char* kLocationFramework = "CoreLocation.framework";
constexpr const char* kManagerClass = "CLLocationManager";
constexpr const char* kLocationClass = "CLLocation";

// The block of a caller by name, called with the status record's two fields.
OLLocation::OnceBlock onceBlockFrom(const objc::Arguments& arguments) {
  const objc::Block* block = arguments.empty() ? nullptr : arguments[0].block();
  if (!block) return nullptr;
  return [block = *block](const OLDispatchObject& result) {
    const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&result.object);
    block({objc::Value(result.eStatus), objc::Value(object ? *object : nullptr)});
  };
}

// The elements of a platform array object; none for anything else.
std::vector<std::shared_ptr<objc::Object>> arrayElements(const objc::Value& value) {
  std::vector<std::shared_ptr<objc::Object>> elements;
  const std::shared_ptr<objc::Object>& array = value.object();
  if (!array || !array->respondsToSelector("count") || !array->respondsToSelector("objectAtIndex:")) return elements;
  const std::int64_t count = array->perform("count").integer().value_or(0);
  for (std::int64_t i = 0; i < count; ++i) elements.push_back(array->perform("objectAtIndex:", {i}).object());
  return elements;
}

std::shared_ptr<objc::Object> objectAt(const objc::Arguments& arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index].object() : nullptr;
}

OLLocation& locationOf(objc::Object& self) { return static_cast<OLLocation&>(self); }

const std::shared_ptr<const objc::Class>& locationModuleClass() {
  static const std::shared_ptr<const objc::Class> kClass = std::make_shared<const objc::Class>(
      objc::Class("OLLocation")
          .classMethod("loadModule", [](const objc::Arguments&) -> objc::Value { return OLLocation::loadModule(); })
          .classMethod("registerOnceBlock:",
                       [](const objc::Arguments& arguments) -> objc::Value {
                         OLLocation::registerOnceBlock(onceBlockFrom(arguments));
                         return {};
                       })
          .classMethod("sharedInstance",
                       [](const objc::Arguments&) -> objc::Value {
                         return std::shared_ptr<objc::Object>(OLLocation::sharedInstance());
                       })
          .instanceMethod("locationManager:didUpdateLocations:",
                          [](objc::Object& self, const objc::Arguments& arguments) -> objc::Value {
                            const objc::Value locations = arguments.size() > 1 ? arguments[1] : objc::Value();
                            locationOf(self).locationManager(objectAt(arguments, 0), arrayElements(locations));
                            return {};
                          })
          .instanceMethod("locationManager:didFailWithError:",
                          [](objc::Object& self, const objc::Arguments& arguments) -> objc::Value {
                            locationOf(self).locationManager(objectAt(arguments, 0), objectAt(arguments, 1));
                            return {};
                          }));
  return kClass;
}

// The registry holds its own copy of the class; the shared instance is made from this one.
const objc::ClassRegistrar kOLLocationClass{objc::Class(*locationModuleClass())};

}  // namespace

OLLocation::OLLocation(std::shared_ptr<const objc::Class> objcClass) : objc::Object(std::move(objcClass)) {
  onceBlocks_.reserve(2);
  loopObservers_.reserve(2);
}

void OLLocation::registerOnceBlock(OnceBlock block) {
  if (block) sharedInstance()->onceWithBlock(std::move(block));
}

std::shared_ptr<OLLocation> OLLocation::sharedInstance() {
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  std::call_once(caches.locationOnce, [&] {
    auto location = std::make_shared<OLLocation>(locationModuleClass());
    location->locMgr_ = createLocationManager();
    location->olSetLocationManagerDelegate(location);
    caches.location = std::move(location);
  });
  return caches.location;
}

void OLLocation::onceWithBlock(OnceBlock block) {
  if (!olLocationServicesEnabled()) return;
  {
    std::lock_guard lock(onceBlocksMutex_);
    iLocType_ |= kOnceRequestPending;
    onceBlocks_.push_back(std::move(block));
  }
  olStartUpdatingLocation();
}

void OLLocation::locationManager(const std::shared_ptr<objc::Object>&,
                                 const std::vector<std::shared_ptr<objc::Object>>& locations) {
  if ((iLocType() & kLoopObserversRegistered) == 0) {
    olStopUpdatingLocation();
    olSetLocationManagerDelegate(nullptr);
  }
  // An empty list carries no fix: nothing is made up in its place.
  if (locations.empty()) return;
  const Coordinate coordinate = olCoordinateWithLocation(locations.front());
  std::shared_ptr<objc::Object> location = olCreateCLLocationWithLatitude(coordinate.latitude, coordinate.longitude);
  if (!location) return;
  std::vector<OnceBlock> blocks = takePendingBlocks();
  if (blocks.empty()) return;
  cacheFix(coordinate);
  processBlocks(blocks, location, 0);
}

void OLLocation::locationManager(const std::shared_ptr<objc::Object>&, const std::shared_ptr<objc::Object>& error) {
  std::vector<OnceBlock> blocks = takePendingBlocks();
  if (blocks.empty()) return;
  olStopUpdatingLocation();
  processBlocks(blocks, error, 1);
}

std::vector<OLLocation::OnceBlock> OLLocation::takePendingBlocks() {
  std::lock_guard lock(onceBlocksMutex_);
  if ((iLocType_ & kOnceRequestPending) == 0) return {};
  iLocType_ &= ~kOnceRequestPending;
  return std::exchange(onceBlocks_, {});
}

void OLLocation::cacheFix(const Coordinate& coordinate) {
  const nlohmann::json fix = {
      {"lng", coordinate.longitude}, {"lat", coordinate.latitude}, {"ts", OLUtils::UTCIntervalMS()}};
  OLConfigureCache::memoryCacheObject(fix, internal::kLastLocationKey);
  if (std::optional<nlohmann::json> sealed = internal::sealedLocation(fix)) {
    OLConfigureCache::setObject(*sealed, internal::kLastLocationKey);
  }
}

void OLLocation::processBlocks(const std::vector<OnceBlock>& blocks, const std::shared_ptr<objc::Object>& object,
                               std::int16_t eType) {
  for (const OnceBlock& block : blocks) block(OLDispatchObject{eType, object});
}

std::shared_ptr<objc::Object> OLLocation::createLocationManager() {
  if (!OLUtils::loadSysFramework(kLocationFramework)) return nullptr;
  std::shared_ptr<const objc::Class> manager = objc::lookUpClass(kManagerClass);
  return manager ? manager->makeInstance() : nullptr;
}

void OLLocation::olSetLocationManagerDelegate(const std::shared_ptr<objc::Object>& delegate) {
  if (locMgr_) OLUtils::invoke(locMgr_, "setDelegate:", {delegate});
}

bool OLLocation::olLocationServicesEnabled() const {
  if (!locMgr_) return false;
  objc::Value enabled;
  OLUtils::invoke(locMgr_->objcClass().shared_from_this(), "locationServicesEnabled", {}, &enabled);
  return enabled.boolean().value_or(false);
}

void OLLocation::olStartUpdatingLocation() {
  if (locMgr_) OLUtils::invoke(locMgr_, "startUpdatingLocation", {});
}

void OLLocation::olStopUpdatingLocation() {
  if (locMgr_) OLUtils::invoke(locMgr_, "stopUpdatingLocation", {});
}

OLLocation::Coordinate OLLocation::olCoordinateWithLocation(const std::shared_ptr<objc::Object>& location) {
  if (!location) return {};
  objc::Value answer;
  OLUtils::invoke(location, "coordinate", {}, &answer);
  const nlohmann::json& coordinate = answer.plist();
  if (!coordinate.is_object()) return {};
  auto number = [&](const char* key) {
    auto found = coordinate.find(key);
    return found != coordinate.end() && found->is_number() ? found->get<double>() : 0.0;
  };
  return {number("latitude"), number("longitude")};
}

std::shared_ptr<objc::Object> OLLocation::olCreateCLLocationWithLatitude(double latitude, double longitude) {
  std::shared_ptr<const objc::Class> locationClass = objc::lookUpClass(kLocationClass);
  if (!locationClass) return nullptr;
  objc::Value made;
  OLUtils::invoke(locationClass->makeInstance(), "initWithLatitude:longitude:", {latitude, longitude}, &made);
  return made.object();
}

std::size_t OLLocation::loopObserverCount() const {
  std::lock_guard lock(onceBlocksMutex_);
  return loopObservers_.size();
}

objc::Value OLLocation::reflectObjectInner(const std::shared_ptr<objc::Object>& object, std::string_view selector,
                                           const objc::Value& argument) {
  objc::Value answer;
  // A selector that takes an argument gets it, nil included; one that takes none gets none.
  OLUtils::invoke(object, selector, selector.ends_with(':') ? objc::Arguments{argument} : objc::Arguments{}, &answer);
  return answer;
}

std::int64_t OLLocation::iLocType() const {
  std::lock_guard lock(onceBlocksMutex_);
  return iLocType_;
}

}  // namespace olcommon
