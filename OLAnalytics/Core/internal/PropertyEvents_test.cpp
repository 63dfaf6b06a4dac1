/*
 * Registers, unregisters and clears super properties and pre-properties and compares the files,
 * the memory, the log lines and the stored session rows afterwards. Super properties are posted as
 * raw events and pre-properties go through the public Metrova calls, and both end in the same
 * handler. Each test drains the work queue before it looks, and some relaunch to see what is read
 * back from the files.
 */
#include "OLAnalytics/Core/internal/PropertyEvents.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Components/OLAAttribute.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/AnalyticsInventory.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Reads each set back from its own file, apart from the copy in memory, so a test can tell a
// change that was stored from one that was only held.
class PropertyEventsTest : public testing::AnalyticsTest {
 protected:
  // Queues the event for the engine just as the dispatcher would get it; the effect shows only
  // after drain().
  static void send(std::any object, std::int32_t type) {
    olcommon::OLWorkDispatch::sendEvent(std::move(object), type, MetrovaInternal::sharedInstance());
  }
  static json superFile() { return storedSet(olcommon::OLHelper::pellorSuperFilePath()); }
  static json preFile() { return storedSet(olcommon::OLHelper::pellorPreFilePath()); }
  // The set kept in a file; null when there is no file.
  static json storedSet(const std::filesystem::path& file) {
    return foundation::fileExists(file) ? foundation::readDictionaryFile(file, "test") : json();
  }
  static OLAAttribute& attribute() { return OLAAttribute::sharedInstance(); }
};

TEST_F(PropertyEventsTest, SetsSurviveARestartAndTravelWithTheSessions) {
  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  send(json{{"olsp_1", "gold"}, {"olsp_2", 2}}, kTypeRegisterSuperProperties);
  Metrova::registerPreProperties({{"channel", "store"}, {"level", 3.0}});
  drain();
  EXPECT_EQ(superFile(), (json{{"olsp_1", "gold"}, {"olsp_2", 2}}));
  // JSON numbers compare by value, so 3.0 and 3 are equal here. The inventory text further down is
  // what pins the written form as 3.
  EXPECT_EQ(preFile(), (json{{"channel", "store"}, {"level", 3}}));
  EXPECT_EQ(Metrova::getPreProperties(), preFile());
  EXPECT_THAT(linesOf("analytics_init_info1"), ElementsAre(json::array({superFile()})));

  const std::string sid = engine()->sessionID();
  send(std::int64_t{4000}, kTypeTerminate);
  drain();
  const StoreRows sessions = OLUaDB::sharedInstance().loadSdTableWithVersion(testing::kTestAppVersion, sid).value();
  ASSERT_EQ(sessions.size(), 1u);
  // The columns hold the sets as JSON text, so they are parsed before comparing; a plain text
  // comparison would depend on the formatting.
  EXPECT_EQ(json::parse(sessions[0]["sp"].get<std::string>()), superFile());
  EXPECT_EQ(json::parse(sessions[0]["pp"].get<std::string>()), preFile());
  EXPECT_THAT(analyticsInventory(*device_), ::testing::HasSubstr("\n  super properties {\"olsp_1\":\"gold\",\"olsp_2\":2}\n"
                                                                "  pre-properties {\"channel\":\"store\",\"level\":3}\n"));

  relaunch();
  // Checked before a session is started again, so starting one is not what brings the set back.
  EXPECT_EQ(attribute().pellorDic(), (json{{"olsp_1", "gold"}, {"olsp_2", 2}}));
  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  drain();
  const StoreRows starts =
      OLUaDB::sharedInstance().loadStTableWithVersion(testing::kTestAppVersion, engine()->sessionID()).value();
  ASSERT_EQ(starts.size(), 1u);
  // The start record of the next session carries the pre-properties too, under "_$pp" inside its
  // property text.
  EXPECT_EQ(json::parse(starts[0]["property"].get<std::string>())["_$pp"], (json{{"channel", "store"}, {"level", 3}}));
}

// The limit counts the union of held and new keys, and a registration that breaks it is refused
// whole, not cut down to fit.
TEST_F(PropertyEventsTest, PreProperiesStopAtTenTogether) {
  Metrova::registerPreProperties({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}});
  Metrova::registerPreProperties({{"g", 7}, {"h", 8}, {"i", 9}, {"j", 10}, {"k", 11}});
  drain();
  // Six are held and five come in. None of g to k is kept, although four of them would have
  // fitted.
  EXPECT_EQ(preFile().size(), 6u) << "eleven together are refused";
  EXPECT_EQ(linesOf("analytics_init_error68").size(), 1u);
  EXPECT_EQ(linesOf("analytics_init_warn5").size(), 1u);
  // Five keys again, but "a" is held already: 6 + 4 new ones make exactly ten, which is accepted.
  Metrova::registerPreProperties({{"a", "again"}, {"g", 7}, {"h", 8}, {"i", 9}, {"j", 10}});
  drain();
  EXPECT_EQ(preFile().size(), 10u);
  EXPECT_EQ(preFile()["a"], "again") << "a key registered again takes the new value";
}

// Unregistering wrote nothing before: the last pre-property came back after a restart, and a
// super property was removed from memory only.
TEST_F(PropertyEventsTest, UnregisteringWritesWhatRemainsAndNoFileForNothing) {
  send(json{{"olsp_1", "a"}, {"olsp_2", "b"}}, kTypeRegisterSuperProperties);
  Metrova::registerPreProperties({{"only", "one"}});
  drain();
  // One set keeps a key and the other loses its last one, which covers both outcomes: a rewritten
  // file and a removed one.
  send(std::string("olsp_1"), kTypeUnregisterSuperProperty);
  Metrova::unregisterPreProperty("only");
  drain();
  EXPECT_EQ(superFile(), (json{{"olsp_2", "b"}}));
  EXPECT_EQ(preFile(), nullptr) << "no file for no pre-properties";
  EXPECT_THAT(linesOf("analytics_init_info6"), ElementsAre(json::array({"olsp_1"})));
  EXPECT_THAT(linesOf("analytics_init_info7"), ElementsAre(json::array({"only"})));
  // Removing the last key must not log this error either.
  EXPECT_THAT(linesOf("analytics_init_error48"), IsEmpty());

  send(std::string("olsp_2"), kTypeUnregisterSuperProperty);
  drain();
  EXPECT_EQ(superFile(), nullptr);
  // After the relaunch both sets have to be empty, which shows that no removed key is still stored
  // somewhere.
  relaunch();
  EXPECT_EQ(attribute().pellorDic(), json::object());
  EXPECT_EQ(Metrova::getPreProperties(), json::object());
}

// Tries both sides of the limit on both sets: 129 bytes are refused for their length, 128 are
// looked up.
TEST_F(PropertyEventsTest, KeysToUnregisterAreAtMost128Bytes) {
  send(json{{"olsp_1", "a"}}, kTypeRegisterSuperProperties);
  Metrova::registerPreProperties({{std::string(128, 'k'), "v"}});
  drain();
  // Neither key is held, yet only the length error may appear, since the length is checked before
  // the lookup.
  send(std::string(129, 's'), kTypeUnregisterSuperProperty);
  Metrova::unregisterPreProperty(std::string(129, 'k'));
  drain();
  EXPECT_THAT(linesOf("analytics_init_error69"), ElementsAre(json::array({std::string(129, 's'), 128}),
                                                             json::array({std::string(129, 'k'), 128})));
  EXPECT_THAT(linesOf("analytics_init_warn15"), IsEmpty()) << "nothing else";
  // At 128 bytes the lookup decides: the super key is not held and gives a warning, the
  // pre-property registered above is found and removed.
  send(std::string(128, 's'), kTypeUnregisterSuperProperty);
  Metrova::unregisterPreProperty(std::string(128, 'k'));
  drain();
  EXPECT_THAT(linesOf("analytics_init_warn15"), ElementsAre(json::array({std::string(128, 's')}))) << "not held";
  EXPECT_EQ(superFile(), (json{{"olsp_1", "a"}}));
  EXPECT_EQ(preFile(), nullptr);
}

TEST_F(PropertyEventsTest, ClearingEmptiesASetAndRemovesItsFile) {
  send(json{{"olsp_1", "a"}}, kTypeRegisterSuperProperties);
  Metrova::registerPreProperties({{"k", "v"}});
  drain();
  // An empty object is enough, because clearing does not look at it.
  send({}, kTypeClearSuperProperties);
  Metrova::clearPreProperties();
  drain();
  EXPECT_EQ(superFile(), nullptr);
  EXPECT_EQ(preFile(), nullptr);
  EXPECT_EQ(attribute().pellorDic(), json::object());
  EXPECT_EQ(Metrova::getPreProperties(), json::object());
}

}  // namespace
}  // namespace olanalytics
