/*
 * Drives the dispatcher through its public calls and checks what reaches the components, the
 * envelope builder and the log. Tests send events, drain the queue because the work runs
 * asynchronously, and then compare the recorded calls. Components made by the fixture write to one
 * shared journal, so the order of calls between components can be checked too. Where a rule holds
 * once per process, relaunch() stands for a new process and useBuilder() is called again after it.
 */
#include "OLCommon/OLWorkDispatch.h"

#include <sys/stat.h>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/testing/CallJournal.h"
#include "OLCommon/testing/LibraryTest.h"
#include "OLCommon/testing/RecordingComponent.h"
#include "platform/foundation/Files.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::CallJournal;
using testing::RecordingComponent;

// Lies outside the core's types 1 to 7, so the dispatcher passes it to the component's workEvent.
constexpr std::int32_t kAnalyticsSessionStart = 256;

class OLWorkDispatchTest : public testing::LibraryTest {
 protected:
  std::shared_ptr<RecordingComponent> component(const std::string& name) {
    return std::make_shared<RecordingComponent>(name, journal_);
  }
  // Sends an event of the component's own kind, so that the dispatcher knows it.
  void introduce(const std::shared_ptr<RecordingComponent>& c) { OLWorkDispatch::sendEvent({}, kAnalyticsSessionStart, c); }
  static void activate() { OLConfigureCache::setObject("YES", "olZeroKey"); }
  static nlohmann::json idleFrom(const char* source) { return {{kIdleFromKey, source}}; }
  // The debug lines of idle work that sent nothing, in order.
  std::vector<std::string> idleLines() const {
    std::vector<std::string> formats;
    for (const auto& line : logManager_.lines()) {
      // Matches on the start of the format, so different reasons for not sending are collected in
      // one list.
      if (line.flag == kLogFlagDebug && line.format.starts_with("E_OL_C_NET_IDLE")) formats.push_back(line.format);
    }
    return formats;
  }

  const std::shared_ptr<CallJournal> journal_ = std::make_shared<CallJournal>();
};

TEST_F(OLWorkDispatchTest, IdleWorkMergesTheComponentsIntoOneEnvelopeWithinOneBudget) {
  useBuilder();
  // The whole room for the merged envelope, and so the budget the first component is given.
  builder_->space = 1000;
  activate();
  auto analytics = component("analytics");
  analytics->reportData = {{"header", {{"h", "a"}, {"shared", 1}}}, {"content", {{"events", {1, 2}}}}};
  auto push = component("push");
  // Only push sets an answer about joining, and only push shows up as asked in the journal below.
  push->joins = true;
  push->reportData = {{"header", {{"shared", 2}}}, {"content", {{"push", "x"}}}};
  introduce(analytics);
  introduce(push);

  OLWorkDispatch::sendEvent(idleFrom(kIdleFromReachability), kEventIdleEnvelope, nullptr);
  drain();

  // The second component gets what the first left over. The dump of the analytics data is 58 bytes
  // long, so push is offered 1000 - 58 = 942.
  const std::int64_t secondBudget = 1000 - static_cast<std::int64_t>(analytics->reportData.dump().size());
  const std::string result = builder_->buildResult.dump();
  // Both components are asked for data before either gets a result, and both get the same result,
  // since one envelope carries the data of both.
  EXPECT_THAT(journal_->calls(),
              ElementsAre("analytics workEvent: 256", "push workEvent: 256", "analytics setupReportData: 1000",
                          R"(push shoudleSetupReportDataWithContext: {"olIdleFrom":"olReachability"})",
                          "push setupReportData: " + std::to_string(secondBudget),
                          "analytics removeCacheData: " + result, "push removeCacheData: " + result));
  auto builds = builder_->callsNamed("buildEnvelopeWithExtHeader");
  ASSERT_EQ(builds.size(), 1u);
  // "shared" is in both headers. The value of push, which was introduced later, replaces the 1 of
  // analytics.
  EXPECT_EQ(builds[0].arguments[0], (nlohmann::json{{"h", "a"}, {"shared", 2}}));
  EXPECT_EQ(builds[0].arguments[1], (nlohmann::json{{"events", {1, 2}}, {"push", "x"}}));
}

TEST_F(OLWorkDispatchTest, IdleWorkKeepsTheDataOfComponentsUntilActivation) {
  useBuilder();
  auto analytics = component("analytics");
  analytics->reportData = {{"content", {{"events", {1}}}}};
  auto declining = component("declining");
  // A component that declines must not even be asked for its report data.
  declining->joins = false;
  declining->reportData = {{"content", {{"never", 1}}}};
  introduce(analytics);
  introduce(declining);

  OLWorkDispatch::sendEvent(idleFrom(kIdleFromAppActivate), kEventIdleEnvelope, nullptr);
  drain();
  // The builder is in place but activate() has not been called. Nothing is built, and analytics is
  // not told to remove its data, so the data is still there for a later envelope.
  EXPECT_THAT(builder_->callsNamed("buildEnvelopeWithExtHeader"), IsEmpty());
  EXPECT_THAT(journal_->callsStartingWith("analytics removeCacheData"), IsEmpty());
  EXPECT_THAT(journal_->callsStartingWith("declining setupReportData"), IsEmpty());
  EXPECT_THAT(idleLines(), ElementsAre("E_OL_C_NET_IDLE and no data to send."));

  // Activation is now given and readiness taken away, so the second log line comes from a
  // different condition than the first.
  builder_->ready = false;
  activate();
  OLWorkDispatch::sendEvent(idleFrom(kIdleFromNetwork), kEventIdleEnvelope, nullptr);
  drain();
  EXPECT_THAT(builder_->callsNamed("buildEnvelopeWithExtHeader"), IsEmpty());
  EXPECT_THAT(idleLines(),
              ElementsAre("E_OL_C_NET_IDLE and no data to send.", "E_OL_C_NET_IDLE and no ready status."));
}

TEST_F(OLWorkDispatchTest, AComponentAskingForItsOwnEnvelopeGetsTheBuildResult) {
  useBuilder();
  auto push = component("push");
  push->reportData = {{"header", {{"p", 1}}}, {"content", {{"clicks", 2}}}};
  OLWorkDispatch::sendEvent({}, kEventComponentEnvelope, push);
  drain();
  // The second request meets a builder that is not ready. The journal below holds a single pair of
  // calls, so the component was not asked for data again.
  builder_->ready = false;
  OLWorkDispatch::sendEvent({}, kEventComponentEnvelope, push);
  drain();
  EXPECT_THAT(journal_->calls(), ElementsAre("push setupReportData: 2093140",
                                             "push removeCacheData: " + builder_->buildResult.dump()));
  EXPECT_EQ(builder_->callsNamed("buildEnvelopeWithExtHeader").at(0).arguments,
            (nlohmann::json{{{"p", 1}}, {{"clicks", 2}}}));
}

TEST_F(OLWorkDispatchTest, TheDeviceInformationEnvelopeIsTriedOncePerProcessWhileActivated) {
  useBuilder();
  // A stored value that must be gone once the envelope has been built, as the last check of this
  // test shows.
  OLConfigureCache::setObject("seen", "OLWValue");
  // Not activated: nothing happens, and a later event may still build it.
  OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
  drain();
  activate();
  // Set to 0 so that the first event after activation uses up the try without building. Setting it
  // back to 1 does not bring the try back.
  library_->configureCache().setENetStatus(0);
  OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
  drain();
  library_->configureCache().setENetStatus(1);
  OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
  drain();
  // Offline spent this process's try.
  EXPECT_THAT(builder_->callsNamed("buildEnvelopeWithHeader"), IsEmpty());

  // A new process has a fresh try. activate() is not repeated, so the steps below rely on the
  // activation outliving the relaunch.
  relaunch();
  useBuilder();
  // A saved envelope with this name prefix holds back a new one, even though the try is fresh.
  ASSERT_TRUE(OLFileUtility::saveData("waiting", OLFileUtility::generateEnvelopeNamePrefix("i==1", 5)));
  OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
  drain();
  EXPECT_THAT(builder_->callsNamed("buildEnvelopeWithHeader"), IsEmpty());

  relaunch();
  useBuilder();
  ASSERT_TRUE(OLFileUtility::removeFile(OLFileUtility::generateEnvelopeNamePrefix("i==1", 5)));
  OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
  // Sent twice on purpose: one build is expected from the two events.
  OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
  drain();
  auto builds = builder_->callsNamed("buildEnvelopeWithHeader");
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].arguments, (nlohmann::json{{{"i_sdk_v", "1.2.0"}}, {{"by", "x"}}, nullptr, "i", "7.2.5"}));
  EXPECT_FALSE(OLConfigureCache::objectWithKey("OLWValue"));
}

// A link, pipe or directory of the activation envelope's name is none the library could send: it
// goes, and the activation envelope is built again.
TEST_F(OLWorkDispatchTest, AnActivationEnvelopeThatIsNoRegularFileIsReplacedByANewOne) {
  // The target of the symbolic link. The last check wants it still there, which shows that the
  // link was removed and not followed.
  const std::filesystem::path outside = device_.root() / "outside";
  ASSERT_TRUE(foundation::writeFile(outside, "elsewhere"));
  const std::vector<std::function<void(const std::filesystem::path&)>> foreign = {
      [&](const std::filesystem::path& at) { std::filesystem::create_symlink(outside, at); },
      [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
      [](const std::filesystem::path& at) { std::filesystem::create_directories(at / "inner"); },
  };
  for (std::size_t i = 0; i < foreign.size(); ++i) {
    SCOPED_TRACE(i);
    // Each kind of entry needs a new process, because the activation envelope is tried once in
    // each.
    relaunch();
    useBuilder();
    const std::filesystem::path waiting = OLFileUtility::generateEnvelopeNamePrefix("z==7.2.5&&1.0", 1);
    foreign[i](waiting);
    // Recorded builds carry over from one pass to the next, so the check compares with the count
    // before the event.
    const std::size_t before = builder_->callsNamed("buildZeroEnvelopeWithExtHeader").size();
    OLWorkDispatch::sendEvent({}, kEventActivation, nullptr);
    drain();
    EXPECT_EQ(builder_->callsNamed("buildZeroEnvelopeWithExtHeader").size(), before + 1);
    // symlink_status looks at the entry itself. Following the link would test the file outside
    // instead.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(waiting)));
  }
  EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(OLWorkDispatchTest, TheActivationEnvelopeIsBuiltOnceUnlessOneWaitsOrTheDeviceIsActivated) {
  useBuilder();
  const auto waiting = OLFileUtility::generateEnvelopeNamePrefix("z==a_7.2.5", 1);
  // The first event finds this file and builds nothing, yet uses up the try: the second event,
  // sent after the file is removed, builds nothing either.
  ASSERT_TRUE(OLFileUtility::saveData("activation", waiting));
  OLWorkDispatch::sendEvent({}, kEventActivation, nullptr);
  drain();
  ASSERT_TRUE(OLFileUtility::removeFile(waiting));
  OLWorkDispatch::sendEvent({}, kEventActivation, nullptr);
  drain();
  EXPECT_THAT(builder_->callsNamed("buildZeroEnvelopeWithExtHeader"), IsEmpty());

  relaunch();
  useBuilder();
  // The value comes first and the key second: "key" is stored under "appkey" and returns in the
  // expected header as {"appkey": "key"}.
  OLConfigureCache::setObject("key", "appkey");
  OLWorkDispatch::sendEvent({}, kEventActivation, nullptr);
  OLWorkDispatch::sendEvent({}, kEventActivation, nullptr);
  drain();
  auto builds = builder_->callsNamed("buildZeroEnvelopeWithExtHeader");
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].arguments, (nlohmann::json{{{"app_version", ""}, {"appkey", "key"}, {"os", "iOS"}}, nullptr}));

  relaunch();
  useBuilder();
  activate();
  OLWorkDispatch::sendEvent({}, kEventActivation, nullptr);
  drain();
  // The one call counted is the build from before this relaunch. The activated device adds none.
  EXPECT_EQ(builder_->callsNamed("buildZeroEnvelopeWithExtHeader").size(), 1u);
}

TEST_F(OLWorkDispatchTest, WithoutAnEnvelopeBuilderCoreWorkEndsWithADebugLine) {
  auto analytics = component("analytics");
  std::vector<nlohmann::json> droppedTypes;
  // Runs over types 1 to 6, the ones that need a builder. Type 7 is left out because it is handled
  // before the builder is looked up.
  for (std::int32_t type = kEventComponentEnvelope; type <= kEventSessionStart; ++type) {
    OLWorkDispatch::sendEvent({}, type, analytics);
    droppedTypes.push_back(type);
  }
  // An unknown type without a component has nowhere to go and leaves the "no match" line. Type 270
  // below has a component and reaches it even without a builder.
  OLWorkDispatch::sendEvent({}, 9999, nullptr);
  OLWorkDispatch::sendEvent({}, 270, analytics);
  drain();
  EXPECT_THAT(journal_->calls(), ElementsAre("analytics workEvent: 270"));
  std::vector<nlohmann::json> dropped;
  for (const auto& line : logManager_.linesWithFormat("No envelope builder; event type %d dropped.")) {
    EXPECT_EQ(line.flag, kLogFlagDebug);
    dropped.push_back(line.arguments.at(0));
  }
  EXPECT_THAT(dropped, ::testing::UnorderedElementsAreArray(droppedTypes));
  auto unmatched = logManager_.linesWithFormat("ERROR, no match event type:%d");
  ASSERT_EQ(unmatched.size(), 1u);
  EXPECT_EQ(unmatched[0].arguments, nlohmann::json::array({9999}));
}

TEST_F(OLWorkDispatchTest, WorkRunsOnTheWorkQueueInSendOrderAndTheCacheReplayGoesToTheBuilder) {
  useBuilder();
  std::vector<bool> onWorkQueue;
  // The block writes to a local vector by reference, so drain() has to run it before the vector is
  // read or goes out of scope.
  OLWorkDispatch::getWorkQueue()->async([&] { onWorkQueue.push_back(OLWorkDispatch::isInWorkQueue()); });
  OLWorkDispatch::sendEvent({}, kEventCacheReplay, nullptr);
  drain();
  // Asked from the test's own thread, where the answer must differ from the one recorded inside
  // the block.
  EXPECT_FALSE(OLWorkDispatch::isInWorkQueue());
  EXPECT_THAT(onWorkQueue, ElementsAre(true));
  EXPECT_EQ(OLWorkDispatch::getWorkQueue()->label(), "serial.ostrel.sdk.queue");
  EXPECT_EQ(builder_->callsNamed("loadCacheData").size(), 1u);
}

}  // namespace
}  // namespace olcommon
