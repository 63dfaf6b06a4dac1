/*
 * These tests drive one-shot location requests against a simulated device and check who hears the
 * answer and what gets cached. Most set the device's location setting, register a block, call
 * drain() to run the queued work, and then read the recorded answers and the "amaploc" entry of
 * OLConfigureCache. A fix is expected in plain form in the memory cache and sealed in the store,
 * while failures, malformed updates and unrequested ones must leave the store as it was. The last
 * tests cover lookup by class name, the start-up request and calls by selector.
 */
#include "OLCommon/OLLocation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigure.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLModuleManager.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/LocationRecord.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/dispatch/Queue.h"
#include "platform/objc/ArrayObject.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What a block heard: "fix LAT LNG" or "error DOMAIN CODE", and whether it heard it on the main queue.
struct Answers {
  std::vector<std::string> heard;
  std::vector<std::shared_ptr<objc::Object>> objects;
  bool onMain = true;
};

// std::to_string prints six decimals, so 31.2304 becomes "31.230400"; the expected texts below
// rely on that.
std::string coordinateText(const std::shared_ptr<objc::Object>& object) {
  const OLLocation::Coordinate c = OLLocation::olCoordinateWithLocation(object);
  return std::to_string(c.latitude) + " " + std::to_string(c.longitude);
}

class OLLocationTest : public testing::LibraryTest {
 protected:
  // Changes only the location fact and keeps the rest of the current description.
  void setLocation(device::LocationSetting setting) {
    device::Description facts = device_->currentDescription();
    facts.location = setting;
    device_->setDescription(facts);
  }
  // The block holds its own shared_ptr to the answers, so it stays valid however long the library
  // keeps it.
  OLLocation::OnceBlock recorder(const std::shared_ptr<Answers>& answers) {
    return [answers](const OLDispatchObject& result) {
      // One call off the main queue turns this false for good; later calls cannot set it back.
      answers->onMain = answers->onMain && dispatch::Queue::main()->isCurrent();
      const auto object = std::any_cast<std::shared_ptr<objc::Object>>(result.object);
      answers->objects.push_back(object);
      // Status 0 carries a location; any other status carries an error object, read through its
      // "domain" and "code" selectors.
      if (result.eStatus == 0) {
        answers->heard.push_back("fix " + coordinateText(object));
      } else {
        answers->heard.push_back("error " + object->perform("domain").text().value_or("") + " " +
                                 std::to_string(object->perform("code").integer().value_or(-1)));
      }
    };
  }

  const std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
};

TEST_F(OLLocationTest, AFixIsPlainInMemoryAndSealedInTheStore) {
  setLocation(device::LocationSetting::fixAt(31.2304, 121.4737));
  // Both requests are registered before the queue runs, so a single fix has to answer them both.
  OLLocation::registerOnceBlock(recorder(answers_));
  OLLocation::registerOnceBlock(recorder(answers_));
  drain();
  EXPECT_THAT(answers_->heard, ElementsAre("fix 31.230400 121.473700", "fix 31.230400 121.473700"));
  EXPECT_TRUE(answers_->onMain);
  EXPECT_EQ(answers_->objects[0], answers_->objects[1]) << "two requests, one fix";

  // The time stamp is compared exactly, which holds only while the clock reads the same here as
  // when the fix was cached.
  const nlohmann::json plain = {{"lng", 121.4737}, {"lat", 31.2304}, {"ts", OLUtils::UTCIntervalMS()}};
  EXPECT_EQ(OLConfigureCache::memoryCacheObjectWithKey("amaploc"), plain);
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey("amaploc");
  ASSERT_TRUE(stored);
  // The stored entry is a single binary "data" field, so no coordinate can be read from the store
  // without opening it.
  EXPECT_EQ(stored->size(), 1u);
  EXPECT_TRUE((*stored)["data"].is_binary());
  EXPECT_EQ(internal::openedLocation(*stored), plain);
  // Once the waiting blocks are answered, the pending state is cleared.
  EXPECT_EQ(OLLocation::sharedInstance()->iLocType(), 0);

  // Updating stopped and the delegate went: a later answer reaches nobody.
  setLocation(device::LocationSetting::fixAt(1, 2));
  device_->dispatch().runFor(60);
  EXPECT_EQ(OLConfigureCache::objectWithKey("amaploc"), stored);
}

TEST_F(OLLocationTest, AFailureReachesTheWaitingBlocksAndKeepsTheStoredFix) {
  // Seeds the store with an older sealed fix, so that the test can tell a kept entry from an
  // overwritten one.
  const nlohmann::json previous = *internal::sealedLocation({{"lng", 1.0}, {"lat", 2.0}, {"ts", 3}});
  OLConfigureCache::setObject(previous, "amaploc");
  setLocation({device::LocationSetting::State::failure});
  OLLocation::registerOnceBlock(recorder(answers_));
  drain();
  EXPECT_THAT(answers_->heard, ElementsAre("error kCLErrorDomain 0"));
  EXPECT_TRUE(answers_->onMain);
  EXPECT_EQ(OLConfigureCache::objectWithKey("amaploc"), previous);
  EXPECT_FALSE(OLConfigureCache::memoryCacheObjectWithKey("amaploc"));
}

TEST_F(OLLocationTest, WithLocationServicesOffOrNoFrameworkNothingIsAsked) {
  // No setLocation() comes first, so the request meets the fixture's default location setting.
  OLLocation::registerOnceBlock(recorder(answers_));
  drain();
  EXPECT_THAT(answers_->heard, IsEmpty());
  EXPECT_EQ(OLLocation::sharedInstance()->iLocType(), 0);

  relaunch();
  device::Description facts = device_->currentDescription();
  // The device could deliver a fix at 3, 4, so the empty framework list is what keeps the block
  // silent.
  facts.systemFrameworks = {};
  facts.location = device::LocationSetting::fixAt(3, 4);
  device_->setDescription(facts);
  EXPECT_FALSE(OLLocation::createLocationManager());
  OLLocation::registerOnceBlock(recorder(answers_));
  drain();
  EXPECT_THAT(answers_->heard, IsEmpty());
  EXPECT_FALSE(OLConfigureCache::objectWithKey("amaploc"));
}

TEST_F(OLLocationTest, UpdatesWithoutARequestOrWithoutLocationsCacheNothing) {
  std::shared_ptr<OLLocation> location = OLLocation::sharedInstance();
  std::shared_ptr<objc::Object> fix = OLLocation::olCreateCLLocationWithLatitude(5, 6);
  ASSERT_TRUE(fix);
  // The delegate method is called directly with a valid fix, but no block is waiting, so nothing
  // may be cached.
  location->perform("locationManager:didUpdateLocations:", {nullptr, objc::makeArrayObject({fix})});
  location->perform("locationManager:didFailWithError:", {nullptr, nullptr});
  EXPECT_FALSE(OLConfigureCache::objectWithKey("amaploc"));

  setLocation(device::LocationSetting::fixAt(5, 6));
  OLLocation::registerOnceBlock(recorder(answers_));
  // With a request now pending, an empty list, a text and a nil value each have to be ignored
  // rather than end the request.
  for (const objc::Value& junk : {objc::Value(objc::makeArrayObject({})), objc::Value("not a list"), objc::Value()}) {
    location->perform("locationManager:didUpdateLocations:", {nullptr, junk});
  }
  EXPECT_THAT(answers_->heard, IsEmpty());
  EXPECT_FALSE(OLConfigureCache::objectWithKey("amaploc"));
  EXPECT_EQ(location->iLocType(), OLLocation::kOnceRequestPending) << "the request still waits";
}

TEST_F(OLLocationTest, TheModuleIsFoundByNameAndItsBlockHearsTheStatus) {
  EXPECT_TRUE(OLModuleManager::loadModuleClass("OLLocation"));
  setLocation(device::LocationSetting::fixAt(-33.8688, 151.2093));
  std::vector<std::int64_t> statuses;
  std::vector<std::string> places;
  // Called by name, the block gets the status and the object as two separate arguments instead of
  // one OLDispatchObject. It captures the local vectors by reference, so drain() must run before
  // they go out of scope.
  OLUtils::performClass("OLLocation", "registerOnceBlock:", objc::Block([&](const objc::Arguments& arguments) {
                          statuses.push_back(arguments.at(0).integer().value_or(-1));
                          places.push_back(coordinateText(arguments.at(1).object()));
                          return objc::Value();
                        }));
  drain();
  EXPECT_THAT(statuses, ElementsAre(0));
  EXPECT_THAT(places, ElementsAre("-33.868800 151.209300"));
}

TEST_F(OLLocationTest, TheStartUpAsksForAFixOnlyOnceActivated) {
  useBuilder();
  setLocation(device::LocationSetting::fixAt(31.2304, 121.4737));
  // The first launch has no "olZeroKey" setting, and start-up alone must not lead to a stored fix.
  OLConfigure::initWithAppkey("key", "App Store");
  drain();
  EXPECT_FALSE(OLConfigureCache::objectWithKey("amaploc")) << "not activated";

  relaunch();
  useBuilder();
  // The setting has to be in place before initWithAppkey() for this launch to ask for a fix.
  OLConfigureCache::setObject("YES", "olZeroKey");
  OLConfigure::initWithAppkey("key", "App Store");
  drain();
  // A missing entry becomes a null JSON value, so the comparison fails cleanly instead of
  // dereferencing an empty optional.
  EXPECT_EQ(internal::openedLocation(OLConfigureCache::objectWithKey("amaploc").value_or(nullptr)),
            (nlohmann::json{{"lng", 121.4737}, {"lat", 31.2304}, {"ts", OLUtils::UTCIntervalMS()}}));
}

TEST_F(OLLocationTest, AnObjectAnswersBySelectorNameAndLoopObserversStayEmpty) {
  // The class answers "none" for a nil argument, which lets the test see that {} still arrives as
  // an argument.
  objc::ClassRegistrar echo{objc::Class("TestEcho").instanceMethod(
      "echo:", [](objc::Object&, const objc::Arguments& a) -> objc::Value { return a.at(0).isNil() ? "none" : a[0]; })};
  const std::shared_ptr<objc::Object> object = objc::lookUpClass("TestEcho")->makeInstance();
  EXPECT_EQ(OLLocation::reflectObjectInner(object, "echo:", "hello").text(), "hello");
  EXPECT_EQ(OLLocation::reflectObjectInner(object, "echo:", {}).text(), "none");
  // An unknown selector and a null object both give nil rather than an exception.
  EXPECT_TRUE(OLLocation::reflectObjectInner(object, "missing:", "x").isNil());
  EXPECT_TRUE(OLLocation::reflectObjectInner(nullptr, "echo:", "x").isNil());
  EXPECT_EQ(OLLocation::sharedInstance()->loopObserverCount(), 0u);
}

}  // namespace
}  // namespace olcommon
