#pragma once

// The device's location service, found by class name once "CoreLocation.framework" is loaded:
//
//   "CLLocationManager"  class: "locationServicesEnabled" (NO while the device's location is off)
//                        instances: "setDelegate:" (held weakly), "delegate",
//                        "startUpdatingLocation", "stopUpdatingLocation"
//   "CLLocation"         instances: "initWithLatitude:longitude:" (two numbers; answers the
//                        location), "coordinate" ({"latitude": ..., "longitude": ...})
//
// Each "startUpdatingLocation" brings one answer, on the main queue, from the device's location
// setting (device::LocationSetting) as it is then, unless updating stopped first: a fix calls the
// delegate's "locationManager:didUpdateLocations:" with the manager and an array of one location;
// a failure calls "locationManager:didFailWithError:" with the manager and an error of
// kLocationErrorDomain, code kLocationErrorLocationUnknown, or kLocationErrorDenied when the
// device's location is off. A delegate that lacks the method is not called.
namespace location {

inline constexpr const char* kLocationFramework = "CoreLocation.framework";
inline constexpr const char* kLocationErrorDomain = "kCLErrorDomain";
inline constexpr long kLocationErrorLocationUnknown = 0;
inline constexpr long kLocationErrorDenied = 1;

}  // namespace location
