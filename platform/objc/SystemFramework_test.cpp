/*
 * Checks that classes of a system framework can be found by name only after the framework is
 * loaded on the current device, and that their answers follow the device's description. Each test
 * installs a temporary device first, since loading and lookup depend on the current one.
 */
#include "platform/objc/SystemFramework.h"

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/objc/Registry.h"

namespace objc {
namespace {

using device::testing::TemporaryDevice;

constexpr const char* kAdSupport = "/System/Library/Frameworks/AdSupport.framework";
constexpr const char* kCoreTelephony = "/System/Library/Frameworks/CoreTelephony.framework";

// Passes nil along: a target that is not an object gives nil, so calls can be chained on a missing
// result without a crash.
Value call(const Value& target, const char* selector) {
  return target.object() ? target.object()->perform(selector) : Value();
}

TEST(SystemFrameworkTest, LoadingAFrameworkMakesItsClassesFoundByName) {
  TemporaryDevice device;
  EXPECT_EQ(lookUpClass("ASIdentifierManager"), nullptr);
  // The right name in the wrong directory, then the right directory with a name the device does
  // not have: both are refused.
  EXPECT_FALSE(loadSystemFramework("/usr/lib/AdSupport.framework"));
  EXPECT_FALSE(loadSystemFramework("/System/Library/Frameworks/Nonexistent.framework"));
  ASSERT_TRUE(loadSystemFramework(kAdSupport));

  std::shared_ptr<const Class> manager = lookUpClass("ASIdentifierManager");
  ASSERT_TRUE(manager);
  Value identifier = call(manager->makeInstance(), "advertisingIdentifier");
  EXPECT_EQ(call(identifier, "UUIDString").text(), device->description().advertisingIdentifier);
  // Loading one framework does not reveal the classes of another.
  EXPECT_EQ(lookUpClass("CTTelephonyNetworkInfo"), nullptr);

  // A new launch loads its frameworks afresh.
  device.relaunch();
  EXPECT_EQ(lookUpClass("ASIdentifierManager"), nullptr);
}

TEST(SystemFrameworkTest, TelephonyReportsTheCarrierOrNil) {
  TemporaryDevice device;
  ASSERT_TRUE(loadSystemFramework(kCoreTelephony));
  Value info = lookUpClass("CTTelephonyNetworkInfo")->makeInstance();
  Value carrier = call(info, "subscriberCellularProvider");
  EXPECT_EQ(call(carrier, "carrierName").text(), "中国移动");
  EXPECT_EQ(call(carrier, "mobileCountryCode").text(), "460");
  EXPECT_EQ(call(carrier, "mobileNetworkCode").text(), "00");
  EXPECT_EQ(call(info, "currentRadioAccessTechnology").text(), "CTRadioAccessTechnologyLTE");

  device::Description noSim = device->description();
  noSim.carrier.reset();
  // info and carrier were made before this change and are asked again below, which shows that they
  // read the description at each call rather than keeping what they first saw.
  device->setDescription(noSim);
  EXPECT_TRUE(call(info, "subscriberCellularProvider").isNil());
  EXPECT_TRUE(call(info, "currentRadioAccessTechnology").isNil());
  EXPECT_TRUE(call(carrier, "carrierName").isNil());
}

TEST(SystemFrameworkTest, ADeviceWithoutTheFrameworksLoadsNone) {
  device::Description bare;
  bare.systemFrameworks = {};
  // The description is given at construction, so the device has no frameworks from the start.
  TemporaryDevice device(device::Device::ClockKind::virtualTime, bare);
  EXPECT_FALSE(loadSystemFramework(kAdSupport));
  EXPECT_FALSE(loadSystemFramework(kCoreTelephony));
  EXPECT_EQ(lookUpClass("ASIdentifierManager"), nullptr);
  EXPECT_EQ(lookUpClass("CTTelephonyNetworkInfo"), nullptr);
}

}  // namespace
}  // namespace objc
