// The dispatcher's work that reaches modules by class name: the analytics engine's session start
// before activation (type 6) and the device-identifier module (type 7).

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/testing/CallJournal.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::CallJournal;
using testing::recordingMethod;

// The analytics engine's shared instance, answering setupReportData: with `report`.
objc::Class analyticsEngine(const std::shared_ptr<CallJournal>& journal, const nlohmann::json& report) {
  // The recorded methods sit on a separate instance class, because the library reaches them
  // through the object that sharedInstance returns.
  auto engineClass = std::make_shared<objc::Class>("MetrovaInternalInstance");
  engineClass
      ->instanceMethod("doMakeSessionStartEnvelopeForZero:version:defcon:isProFile:",
                       [journal](objc::Object&, const objc::Arguments& a) {
                         // The handler receives the object and the arguments, while the recorder
                         // takes just the arguments, so the object is dropped here.
                         return recordingMethod(journal, "doMakeSessionStartEnvelopeForZero:version:defcon:isProFile:")(a);
                       })
      .instanceMethod("setupReportData:", [journal, report](objc::Object&, const objc::Arguments& a) {
        return recordingMethod(journal, "setupReportData:", report)(a);
      })
      .instanceMethod("removeCacheData:", [journal](objc::Object&, const objc::Arguments& a) {
        return recordingMethod(journal, "removeCacheData:")(a);
      });
  std::shared_ptr<objc::Object> engine = engineClass->makeInstance();
  // The lambda holds the engine, so repeated calls answer the same object and it lives as long as
  // the class does.
  return objc::Class("MetrovaInternal").classMethod("sharedInstance", [engine](const objc::Arguments&) -> objc::Value {
    return engine;
  });
}

class NamedModuleEventsTest : public testing::LibraryTest {
 protected:
  NamedModuleEventsTest() { useBuilder(); }

  // A record that was never stored reads as JSON null, which equals none of the expected objects.
  nlohmann::json zidData() { return OLConfigureCache::objectWithKey("olZidData").value_or(nullptr); }

  const std::shared_ptr<CallJournal> journal_ = std::make_shared<CallJournal>();
};

// The first three cases each break one condition and expect an untouched journal. The other three
// meet all conditions and differ in the waiting rows and in the report.
TEST_F(NamedModuleEventsTest, TheSessionStartBeforeActivationRunsOnlyWithAnalyticsOnlineAndAKey) {
  const nlohmann::json report = {{"header", {{"st", 1}}}, {"content", {{"session", "s1"}}}};
  struct Case {
    const char* name;
    bool analyticsOff;
    std::int32_t network;
    std::optional<std::string> appkey;
    nlohmann::json report;
    // The number of cached rows the builder reports. With 0 the test expects no insert, and the
    // engine gets {} back.
    std::int64_t rows;
    // The whole journal in order, so an extra or missing call fails the case.
    std::vector<std::string> calls;
  };
  // The two spaces enclose an empty second argument. The 3 is the defconLevel given to the builder
  // below.
  const std::string started = "doMakeSessionStartEnvelopeForZero:version:defcon:isProFile: nil  3 false";
  // The last case has a header but no content: the engine is asked for its report, yet nothing is
  // inserted or removed although two rows wait.
  const std::vector<Case> cases = {
      {"analytics off", true, 1, "key", report, 1, {}},
      {"offline", false, 0, "key", report, 1, {}},
      {"no key", false, 2, std::nullopt, report, 1, {}},
      {"empty cache", false, 2, "key", report, 0, {started, "setupReportData: 2093140", "removeCacheData: {}"}},
      {"rows waiting", false, 1, "key", report, 2,
       {started, "setupReportData: 2093140", R"(removeCacheData: {"inserted":true})"}},
      {"nothing to report", false, 1, "key", {{"header", {{"st", 1}}}}, 2, {started, "setupReportData: 2093140"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case relaunches first and then installs the builder again, before its level and rows
    // are set.
    relaunch();
    useBuilder();
    auto journal = std::make_shared<CallJournal>();
    // The registrar lives for one turn of the loop, so every case talks to an engine with its own
    // report and journal.
    objc::ClassRegistrar engine = objc::ClassRegistrar::replacing(analyticsEngine(journal, c.report));
    builder_->defconLevel = 3;
    builder_->rows = c.rows;
    OLConfigureCache& cache = library_->configureCache();
    cache.setAEnabled(c.analyticsOff);
    cache.setENetStatus(c.network);
    cache.setAppkey(c.appkey);
    // Counted after the set-up, so that inserts made earlier are not taken for the event's.
    const std::size_t insertsBefore = builder_->callsNamed("insertToCacheTable").size();

    OLWorkDispatch::sendEvent({}, kEventSessionStart, nullptr);
    // The event's work has to be finished before the journal and the inserts are read.
    drain();
    EXPECT_EQ(journal->calls(), c.calls);
    const auto inserts = builder_->callsNamed("insertToCacheTable");
    // Three calls mean that the removal was reached. Together with waiting rows this holds for
    // "rows waiting" alone, which must add exactly one insert.
    if (c.rows > 0 && c.calls.size() == 3) {
      ASSERT_EQ(inserts.size(), insertsBefore + 1);
      // The report's header and content are passed on unchanged, followed by the letter and
      // version that the module probe also uses for analytics.
      EXPECT_EQ(inserts.back().arguments, (nlohmann::json{{{"st", 1}}, {{"session", "s1"}}, "a", nullptr, "7.2.5"}));
    } else {
      EXPECT_EQ(inserts.size(), insertsBefore);
    }
  }
}

// Four rounds: the registered module, one with unusable answers, one that throws, and none at all.
TEST_F(NamedModuleEventsTest, TheIdentifierModuleIsAskedForItsVersionAndData) {
  OLWorkDispatch::sendEvent({}, kEventDeviceIdentifier, nullptr);
  drain();
  nlohmann::json stored = zidData();
  EXPECT_EQ(stored["zdata_ver"], "2.3.0");
  EXPECT_EQ(stored["zdata"].get<std::string>().size(), 32u);
  // The time is the difference between two readings of the device's clock, which is expected to
  // stand still here.
  EXPECT_EQ(stored["zdata_req_ts"], 0);

  {
    // An empty text and a number reach "EMPTY_ID" by different ways: the first is a text of no
    // length, the second has no text.
    objc::ClassRegistrar empty = objc::ClassRegistrar::replacing(objc::Class("Zidora")
                                   .classMethod("sdkVersion", [](const objc::Arguments&) -> objc::Value { return ""; })
                                   .classMethod("deviceData", [](const objc::Arguments&) -> objc::Value { return 7; }));
    OLWorkDispatch::sendEvent({}, kEventDeviceIdentifier, nullptr);
    drain();
    // Comparing the whole object also shows that nothing of the previous round's record is left.
    EXPECT_EQ(zidData(), (nlohmann::json{{"zdata", "EMPTY_ID"}, {"zdata_ver", "EMPTY_ID"}, {"zdata_req_ts", 0}}));
  }
  {
    // The version call succeeds with "9" before the data call throws, yet "SELECT_ERROR" is
    // expected for both.
    objc::ClassRegistrar failing = objc::ClassRegistrar::replacing(objc::Class("Zidora")
                                     .classMethod("sdkVersion", [](const objc::Arguments&) -> objc::Value { return "9"; })
                                     .classMethod("deviceData", [](const objc::Arguments&) -> objc::Value {
                                       throw std::runtime_error("no access");
                                     }));
    OLWorkDispatch::sendEvent({}, kEventDeviceIdentifier, nullptr);
    drain();
    EXPECT_EQ(zidData(), (nlohmann::json{{"zdata", "SELECT_ERROR"}, {"zdata_ver", "SELECT_ERROR"}, {"zdata_req_ts", 0}}));
  }
  objc::ClassRegistrar absent = objc::ClassRegistrar::hiding("Zidora");
  OLWorkDispatch::sendEvent({}, kEventDeviceIdentifier, nullptr);
  drain();
  // A hidden class is not an error: the call gives an answer without text, so the result is
  // "EMPTY_ID" and not "SELECT_ERROR".
  EXPECT_EQ(zidData()["zdata"], "EMPTY_ID");
}

}  // namespace
}  // namespace olcommon
