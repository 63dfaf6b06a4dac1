/*
 * Drives the location classes by name through the object registry, as a client would, against a
 * temporary device whose location setting each test changes. A recording delegate turns callbacks
 * into short strings, and the tests compare those strings after running the dispatch queues until
 * idle. Since answers wait for the main queue, a test can start, stop, change the setting or drop
 * the delegate before anything is delivered.
 */
#include "platform/location/LocationService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"
#include "platform/objc/Registry.h"
#include "platform/objc/SystemFramework.h"

namespace location {
namespace {

using objc::Arguments;
using objc::Object;
using objc::Value;

// What a delegate heard: "fix LAT LNG" or "error DOMAIN CODE", with whether it came on the main
// queue from the manager that was asked.
struct Heard {
  std::vector<std::string> answers;
  bool onMainFromItsManager = true;
};

// std::to_string prints six decimals, so 31.2304 reads "31.230400" in the expected strings. An
// absent coordinate key would read as 0.
std::string coordinateText(const Value& location) {
  if (!location.object()) return "no location";
  const nlohmann::json coordinate = location.object()->perform("coordinate").plist();
  return std::to_string(coordinate.value("latitude", 0.0)) + " " + std::to_string(coordinate.value("longitude", 0.0));
}

// Takes the address of the manager pointer, not its value, and reads it at callback time; the
// pointed-to variable must therefore outlive the delegate. The record is shared by the handlers
// and the fixture.
std::shared_ptr<const objc::Class> delegateClass(std::shared_ptr<Heard> heard, std::shared_ptr<Object>* manager) {
  auto check = [heard, manager](const Arguments& arguments) {
    // Once one callback fails the check the flag stays false, so a single assertion at the end of
    // a test covers the callbacks before it.
    heard->onMainFromItsManager = heard->onMainFromItsManager && dispatch::Queue::main()->isCurrent() &&
                                  arguments.size() == 2 && arguments[0].object() == *manager;
  };
  return std::make_shared<const objc::Class>(
      objc::Class("LocationTestDelegate")
          .instanceMethod("locationManager:didUpdateLocations:",
                          [heard, check](Object&, const Arguments& arguments) -> Value {
                            check(arguments);
                            const std::shared_ptr<Object>& locations = arguments.at(1).object();
                            // A wrong count adds an extra entry, which makes the comparison of the
                            // whole list fail.
                            if (locations->perform("count").integer() != 1) heard->answers.push_back("not one fix");
                            heard->answers.push_back("fix " + coordinateText(locations->perform("firstObject")));
                            return {};
                          })
          .instanceMethod("locationManager:didFailWithError:", [heard, check](Object&, const Arguments& arguments) -> Value {
            check(arguments);
            const std::shared_ptr<Object>& error = arguments.at(1).object();
            heard->answers.push_back("error " + error->perform("domain").text().value_or("?") + " " +
                                     std::to_string(error->perform("code").integer().value_or(-1)));
            return {};
          }));
}

class LocationServiceTest : public ::testing::Test {
 protected:
  // The device member is constructed before this body runs, so the framework is loaded with that
  // device in place.
  LocationServiceTest() { objc::loadSystemFramework("/System/Library/Frameworks/CoreLocation.framework"); }

  void setLocation(device::LocationSetting setting) {
    // Changes a copy of the whole description, leaving its other settings as they were.
    device::Description changed = device_->description();
    changed.location = setting;
    device_->setDescription(changed);
  }

  // A manager whose delegate records what it hears.
  std::shared_ptr<Object> managerWithDelegate() {
    manager_ = objc::lookUpClass("CLLocationManager")->makeInstance();
    delegate_ = delegateClass(heard_, &manager_)->makeInstance();
    manager_->perform("setDelegate:", {delegate_});
    return manager_;
  }

  // The list accumulates over a test: later calls return earlier answers too.
  std::vector<std::string> answers() {
    device_->dispatch().runUntilIdle();
    return heard_->answers;
  }

  device::testing::TemporaryDevice device_;
  std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
  std::shared_ptr<Object> manager_;
  std::shared_ptr<Object> delegate_;
};

TEST_F(LocationServiceTest, TheClassesAreFoundOnlyOnceTheFrameworkIsLoaded) {
  device::Description without = device_->description();
  // The second device lists a different framework, so loading this one fails and neither class can
  // be found, although the fixture's constructor has already loaded it for the first device.
  without.systemFrameworks = {"AdSupport.framework"};
  device::testing::TemporaryDevice bare(device::Device::ClockKind::virtualTime, without);
  EXPECT_FALSE(objc::loadSystemFramework("/System/Library/Frameworks/CoreLocation.framework"));
  EXPECT_EQ(objc::lookUpClass("CLLocationManager"), nullptr);
  EXPECT_EQ(objc::lookUpClass("CLLocation"), nullptr);
}

TEST_F(LocationServiceTest, ServicesAreEnabledUnlessTheDevicesLocationIsOff) {
  const std::shared_ptr<const objc::Class> managerClass = objc::lookUpClass("CLLocationManager");
  ASSERT_NE(managerClass, nullptr);
  EXPECT_EQ(managerClass->perform("locationServicesEnabled").boolean(), false) << "a new device's location is off";
  setLocation(device::LocationSetting::fixAt(31.2304, 121.4737));
  EXPECT_EQ(managerClass->perform("locationServicesEnabled").boolean(), true);
  // A failing location still counts as enabled; the off state alone turns services off.
  setLocation({device::LocationSetting::State::failure});
  EXPECT_EQ(managerClass->perform("locationServicesEnabled").boolean(), true);
}

TEST_F(LocationServiceTest, EachStartBringsOneAnswerOnTheMainQueueFromTheSettingThen) {
  std::shared_ptr<Object> manager = managerWithDelegate();
  EXPECT_EQ(manager->perform("delegate").object(), delegate_);
  setLocation(device::LocationSetting::fixAt(31.2304, 121.4737));
  // Starting from a global queue shows that the answer moves to the main queue whatever queue
  // asked.
  dispatch::Queue::global()->async([manager] { manager->perform("startUpdatingLocation"); });
  EXPECT_EQ(answers(), (std::vector<std::string>{"fix 31.230400 121.473700"}));

  setLocation({device::LocationSetting::State::failure});
  manager->perform("startUpdatingLocation");
  EXPECT_EQ(heard_->answers.size(), 1u) << "nothing before the main queue runs";
  // The default setting is off. The start made under the failure setting is superseded by the next
  // one, so its block delivers nothing; the later block reads the setting when it runs and reports
  // code 1, not 0.
  setLocation({});
  manager->perform("startUpdatingLocation");  // the answer of the latest start only, from the setting then
  EXPECT_EQ(answers(), (std::vector<std::string>{"fix 31.230400 121.473700", "error kCLErrorDomain 1"}));
  setLocation({device::LocationSetting::State::failure});
  manager->perform("startUpdatingLocation");
  EXPECT_EQ(answers().back(), "error kCLErrorDomain 0");
  EXPECT_TRUE(heard_->onMainFromItsManager);
}

TEST_F(LocationServiceTest, NoAnswerAfterStoppingOrWithoutALiveDelegate) {
  setLocation(device::LocationSetting::fixAt(1, 2));
  std::shared_ptr<Object> manager = managerWithDelegate();
  manager->perform("startUpdatingLocation");
  manager->perform("stopUpdatingLocation");
  // The block queued by the start still runs here, but finds updating switched off.
  EXPECT_TRUE(answers().empty());

  manager->perform("startUpdatingLocation");
  // This was the last strong reference, so the delegate is destroyed before the queued answer
  // looks for it.
  delegate_.reset();  // held weakly by the manager
  EXPECT_TRUE(answers().empty());
  EXPECT_TRUE(manager->perform("delegate").isNil());

  // The local variable keeps this delegate alive, so the silence comes from the selector check and
  // not from an expired reference.
  auto silent = std::make_shared<const objc::Class>(objc::Class("SilentDelegate"))->makeInstance();
  manager->perform("setDelegate:", {silent});
  manager->perform("startUpdatingLocation");
  EXPECT_TRUE(answers().empty()) << "a delegate without the methods is passed over";
}

TEST_F(LocationServiceTest, ALocationMadeByNameKeepsItsCoordinate) {
  std::shared_ptr<Object> made = objc::lookUpClass("CLLocation")->makeInstance();
  const Value location = made->perform("initWithLatitude:longitude:", {-33.8688, 151.2093});
  // The initializer must hand back its receiver, not another instance.
  EXPECT_EQ(location.object(), made);
  EXPECT_EQ(coordinateText(location), "-33.868800 151.209300");
  // An instance that was never initialized reports zero for both coordinates.
  EXPECT_EQ(coordinateText(objc::lookUpClass("CLLocation")->makeInstance()), "0.000000 0.000000");
}

}  // namespace
}  // namespace location
