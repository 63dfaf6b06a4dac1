/*
 * Runs the property and first-launch rules against a real engine, work queue and files, through
 * both the static helpers and the public `Metrova` calls. Tables of cases cover the limits on both
 * sides, comparing the result and the exact error and warning keys logged. The other tests follow
 * state over time: imprint values taken once, the order of queued work, and sets reloaded after a
 * relaunch. Queued work is waited for with `drain` before its results are read.
 */
#include "OLAnalytics/Components/OLAAttribute.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using nlohmann::json;
using olcommon::OLConfigureCache;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// `count` pre-properties "p0", "p1", ... with text values.
json numberedProperties(int count, const std::string& prefix = "p") {
  json properties = json::object();
  for (int i = 0; i < count; ++i) properties[prefix + std::to_string(i)] = "v";
  return properties;
}

// Gives the tests access to the engine's first-launch list, which belongs to the work queue, and
// to the log. The helpers that touch the list run there and wait, so the tests do not race with
// queued events.
class OLAAttributeTest : public testing::AnalyticsTest {
 protected:
  static OLAAttribute& attribute() { return OLAAttribute::sharedInstance(); }
  static json trackList() {
    // Filled inside the block by reference; the value is complete when `runInWorkQueue` returns.
    json list;
    MetrovaInternal::runInWorkQueue([&] { list = engine()->track_list(); });
    return list;
  }
  // Sets the engine's list alone and leaves the settings cache as it was, so a test can tell
  // whether the code under test wrote the cache.
  static void holdFirstLaunchEvents(const json& list) {
    MetrovaInternal::runInWorkQueue([&] { engine()->setTrack_list(list); });
  }
  // Keys of the errors and warnings logged after the first `skipped` lines, in order.
  std::vector<std::string> loggedKeys(std::size_t skipped = 0) const {
    std::vector<std::string> keys;
    const auto lines = logManager_.lines();
    for (std::size_t i = skipped; i < lines.size(); ++i) {
      // Lines with other flags are ignored, so routine log output does not disturb the
      // comparisons.
      if (lines[i].flag == olcommon::kLogFlagError || lines[i].flag == olcommon::kLogFlagWarning) {
        keys.push_back(lines[i].format);
      }
    }
    return keys;
  }
};

// Each case gives the expected accepted set, or nothing for a refusal, together with every key
// logged. The log matters as much as the result, since some refusals log two lines and some none.
TEST_F(OLAAttributeTest, PropertySetsAreAcceptedWholeOrNotAtAll) {
  struct Case {
    const char* name;
    json properties;
    const char* type;
    std::optional<json> accepted;
    std::vector<std::string> logged;
  };
  // Texts exactly at the byte limits; the cases add one byte to each to reach the refused side.
  const std::string key128(128, 'k');
  const std::string value256(256, 'v');
  // An accepted set may differ from its input: 3.0 comes back as 3, `true` as 1 and `false` as 0.
  // "No dictionary" gives an empty set rather than a refusal, and the UTF-8 cases place the bad
  // bytes in a value, in a key and inside a list, since all three must be found.
  const Case cases[] = {
      {"ten pre-properties", numberedProperties(10), "pre", numberedProperties(10), {}},
      {"eleven pre-properties", numberedProperties(11), "pre", std::nullopt, {"analytics_init_error68"}},
      {"eleven of another type", numberedProperties(11), "other", numberedProperties(11), {}},
      {"an array as a pre-property", {{"list", {1, "a"}}}, "pre", std::nullopt, {"analytics_init_error45"}},
      {"the same array as a super property", {{"olsp_1", {1, "a"}}}, "sp", json{{"olsp_1", {1, "a"}}}, {}},
      {"all five super-property keys",
       {{"olsp_1", 1}, {"olsp_2", 2}, {"olsp_3", 3}, {"olsp_4", 4}, {"olsp_5", 5}},
       "sp",
       json{{"olsp_1", 1}, {"olsp_2", 2}, {"olsp_3", 3}, {"olsp_4", 4}, {"olsp_5", 5}},
       {}},
      {"another super-property key",
       {{"olsp_6", 1}},
       "sp",
       std::nullopt,
       {"analytics_init_error58", "analytics_init_error26"}},
      {"numbers from their text", {{"i", 3}, {"whole", 3.0}, {"f", 2.5}, {"yes", true}, {"no", false}}, "pre",
       json{{"i", 3}, {"whole", 3}, {"f", 2.5}, {"yes", 1}, {"no", 0}}, {}},
      {"an empty text", {{"k", ""}}, "pre", std::nullopt, {"analytics_init_error25"}},
      {"a nested dictionary", {{"k", {{"a", 1}}}}, "pre", std::nullopt, {"analytics_init_error25"}},
      {"a null value", {{"k", nullptr}}, "pre", std::nullopt, {"analytics_init_error25"}},
      {"an empty key", {{"", "v"}}, "pre", std::nullopt, {"analytics_init_error76", "analytics_init_error26"}},
      {"a 128-byte key and a 256-byte value", {{key128, value256}}, "pre", json{{key128, value256}}, {}},
      {"a 129-byte key", {{key128 + "k", "v"}}, "pre", std::nullopt, {"analytics_init_error66"}},
      {"a 257-byte value", {{"k", value256 + "v"}}, "pre", std::nullopt, {"analytics_init_error67"}},
      {"an array with an empty text", {{"olsp_1", {"a", ""}}}, "sp", std::nullopt, {"analytics_init_error27"}},
      {"an empty array", {{"olsp_1", json::array()}}, "sp", std::nullopt, {}},
      {"an array of eleven", {{"olsp_1", json(std::vector<int>(11, 1))}}, "sp", std::nullopt, {}},
      {"an array holding an array", {{"olsp_1", {json::array({1})}}}, "sp", std::nullopt, {"analytics_init_error27"}},
      {"no dictionary", json::array({"k", "v"}), "pre", json::object(), {}},
      {"an empty dictionary", json::object(), "pre", json::object(), {}},
      {"a text that is not UTF-8", {{"k", "ok"}, {"bad", "\xff\xfe"}}, "pre", std::nullopt,
       {OLAAttribute::kNotUtf8PropertiesLine}},
      {"a key that is not UTF-8", {{"k\xc3", 1}}, "pre", std::nullopt, {OLAAttribute::kNotUtf8PropertiesLine}},
      {"a listed text that is not UTF-8", {{"olsp_1", {"a", "\xed\xa0\x80"}}}, "sp", std::nullopt,
       {OLAAttribute::kNotUtf8PropertiesLine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows over the whole loop, so each case skips the lines of those before it.
    const std::size_t before = logManager_.lines().size();
    EXPECT_EQ(OLAAttribute::propertyFilter(c.properties, c.type), c.accepted);
    EXPECT_EQ(loggedKeys(before), c.logged);
  }
}

// Covers how much room is left, which ids count as new, and which inputs change nothing. Every
// case starts from a list set by hand, so the cases do not depend on each other.
TEST_F(OLAAttributeTest, TheApplicationSetsAtMostFiveFirstLaunchEvents) {
  struct Case {
    const char* name;
    json held;
    json ids;
    json after;
    std::vector<std::string> logged;
  };
  const std::string id128(128, 'e');
  // In the first case three ids are held and four offered: only "d" and "e" fit within five, and
  // "f" and "g" are dropped without a line. In the "bad ids" case the empty text, the number and
  // the 129-byte id are skipped, yet the 128-byte id is still added.
  const Case cases[] = {
      {"three held, four new: two fit", {{"a", 0}, {"b", 1}, {"c", 0}}, {"d", "e", "f", "g"},
       {{"a", 0}, {"b", 1}, {"c", 0}, {"d", 0}, {"e", 0}}, {}},
      {"five held", {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}}, {"f"},
       {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}}, {"analytics_init_error31"}},
      {"held ids are passed over", {{"a", 1}}, {"a", "b"}, {{"a", 1}, {"b", 0}}, {}},
      {"not an array", json::object(), "a", json::object(), {"analytics_init_error30"}},
      {"an empty array", json::object(), json::array(), json::object(), {"analytics_init_warn10"}},
      {"bad ids are skipped", json::object(), {"", 7, id128 + "e", id128}, {{id128, 0}},
       {"analytics_init_warn12", "analytics_init_warn12", "analytics_init_error69"}},
      {"no good id", json::object(), {""}, json::object(), {"analytics_init_warn12", "analytics_init_error41"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    holdFirstLaunchEvents(c.held);
    // Clears what an earlier case stored, so a match below shows that this call wrote the cache.
    OLConfigureCache::removeObjectForKey(OLAAttribute::kFirstLaunchEventsKey);
    const std::size_t before = logManager_.lines().size();
    // No `drain` is needed, because this call returns after its work is done.
    Metrova::setFirstLaunchEvent(c.ids);
    EXPECT_EQ(trackList(), c.after);
    EXPECT_EQ(loggedKeys(before), c.logged);
    // A case that logs may have stopped before the cache was written, so the cache is compared
    // just for those without a line.
    if (c.logged.empty()) {
      EXPECT_EQ(OLConfigureCache::objectWithKey(OLAAttribute::kFirstLaunchEventsKey), c.after);
    }
  }
}

TEST_F(OLAAttributeTest, TheImprintsListReplacesTheFirstLaunchEventsKeepingWhatWasSeen) {
  useBuilder();
  // "a" has been seen, "mine" is absent from the imprint and "c" is in both with 0, so each way of
  // treating a held id is covered.
  holdFirstLaunchEvents({{"a", 1}, {"mine", 0}, {"c", 0}});
  // The double "!" yields an empty id, which must not become an entry in the list.
  builder_->imprint["track_list"] = "a!b!!c";
  MetrovaInternal::runInWorkQueue([] { OLAAttribute::megerImpintAndLocalForFirstLaunch(); });
  EXPECT_EQ(trackList(), (json{{"a", 1}, {"b", 0}, {"c", 0}})) << "the application's own id is dropped";
  EXPECT_EQ(OLConfigureCache::objectWithKey(OLAAttribute::kFirstLaunchEventsKey), trackList());

  // The list is changed by hand while the imprint value stays the same. Were the value taken
  // again, "b" and "c" would come back.
  holdFirstLaunchEvents({{"a", 0}});
  MetrovaInternal::runInWorkQueue([] { OLAAttribute::megerImpintAndLocalForFirstLaunch(); });
  EXPECT_EQ(trackList(), (json{{"a", 0}})) << "a value taken once is not taken again";

  // Eleven ids, one more than the imprint may set, so "11" must be missing from the result.
  builder_->imprint["track_list"] = "1!2!3!4!5!6!7!8!9!10!11";
  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  Metrova::event("1");  // each event takes a new value first
  drain();
  json expected = json::object();
  // Ids "1" to "10" are listed with 0, except "1", which the event above has already turned to 1.
  for (int i = 1; i <= 10; ++i) expected[std::to_string(i)] = i == 1 ? 1 : 0;
  EXPECT_EQ(trackList(), expected) << "ten ids at most, and the event is marked";
  ASSERT_EQ(engine()->events().size(), 1u);
  EXPECT_EQ(engine()->events()[0]->values, (json{{"$st_fl", 1}}));
}

// The list was changed on the caller's thread while the engine read it on the work queue.
TEST_F(OLAAttributeTest, FirstLaunchEventsAreSetOnTheWorkQueueInItsOrder) {
  // A text instead of an array is refused inside the queued block, so its log line shows which
  // thread did the work. It is checked without `drain` to prove that the call waits.
  Metrova::setFirstLaunchEvent("not a list");
  const auto refused = logManager_.linesWithFormat("analytics_init_error30");
  ASSERT_EQ(refused.size(), 1u) << "done when the call returns";
  EXPECT_TRUE(refused[0].onWorkQueue);

  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  drain();
  Metrova::event("tap");  // queued before the list changes: not a first launch
  // Called from another thread to show that the order of queueing decides, not the calling thread.
  // Joining before the next event fixes that order: event, list change, event.
  std::thread caller([] { Metrova::setFirstLaunchEvent({"tap"}); });
  caller.join();
  Metrova::event("tap");
  drain();
  ASSERT_EQ(engine()->events().size(), 2u);
  // The first "tap" ran before the id was listed, so it carries no mark; the second finds it with
  // 0 and gets one.
  EXPECT_EQ(engine()->events()[0]->values, json::object());
  EXPECT_EQ(engine()->events()[1]->values, (json{{"$st_fl", 1}}));
}

TEST_F(OLAAttributeTest, PreviouslyWrittenSetsAreLoadedAndDamagedFilesStartEmpty) {
  // Both files must be in place before `attribute()` is first used, since the sets are read once,
  // when the instance is created.
  ASSERT_TRUE(foundation::writeDictionaryFile(olcommon::OLHelper::pellorSuperFilePath(), {{"olsp_1", "kept"}}));
  ASSERT_TRUE(foundation::writeFile(olcommon::OLHelper::pellorPreFilePath(), "not a property list"));
  ::testing::internal::CaptureStderr();
  // This first use creates the instance and reads both files, so it has to come after the capture
  // of standard error begins.
  EXPECT_EQ(attribute().pellorDic(), (json{{"olsp_1", "kept"}}));
  EXPECT_EQ(Metrova::getPreProperties(), json::object());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("corrupt pre-property file"));

  // Without a relaunch the existing instance would keep the sets it has already loaded and would
  // not read the new file.
  relaunch();
  ASSERT_TRUE(foundation::writeArrayFile(olcommon::OLHelper::pellorSuperFilePath(), {"a list"}));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(attribute().pellorDic(), json::object()) << "a file of the wrong kind";
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("corrupt super-property file"));
}

// Three calls build on each other: one event is stored, a second is joined with it, and an empty
// array then receives both.
TEST_F(OLAAttributeTest, EventsWrittenToTheirFileKeepTheOnesStoredBefore) {
  json events = json::array({{{"id", "first"}}});
  attribute().pellorWriteToFile(events);
  json more = json::array({{{"id", "second"}}});
  attribute().pellorWriteToFile(more);
  // The new event comes first and the stored one after it. The caller's array and the file must
  // hold the same list.
  EXPECT_EQ(more, (json{{{"id", "second"}}, {{"id", "first"}}}));
  EXPECT_EQ(foundation::readArrayFile(olcommon::OLHelper::pellorEventsPath(), "test"), more);

  json none = json::array();
  attribute().pellorWriteToFile(none);
  EXPECT_EQ(none, more) << "an empty array takes the stored events";
}

// Each call fails its first check on the caller's thread. `drain` then gives any wrongly queued
// work time to run, so the missing file shows that nothing was sent.
TEST_F(OLAAttributeTest, RefusedPreProperyCallsSendNothing) {
  Metrova::registerPreProperties(json::array({"k"}));
  Metrova::registerPreProperties(json::object());
  Metrova::unregisterPreProperty("");
  drain();
  EXPECT_EQ(loggedKeys(), (std::vector<std::string>{"analytics_init_error47", "analytics_init_error48",
                                                    "analytics_init_error50"}));
  EXPECT_FALSE(foundation::fileExists(olcommon::OLHelper::pellorPreFilePath()));
}

}  // namespace
}  // namespace olanalytics
