/*
 * Checks the public entry point from outside, by the log lines a call writes and by the events the
 * engine holds afterwards. outcomeOf runs one call and turns both into an Outcome, which the event
 * table and the page tests compare. The settings test instead reads the places where values end
 * up, such as the configure cache, MetrovaApp and the log manager.
 */
#include "OLAnalytics/Metrova.h"

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/OLComEvent/OLComCheckEvent.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/objc/Registry.h"

namespace olanalytics {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Public members, because the stream operator and the tables outside the class name Outcome.
class MetrovaTest : public testing::AnalyticsTest {
 public:
  // The refusals a call logs ("key args..."), and whether it reached the engine.
  struct Outcome {
    // Holds warnings as well as errors, so an entry here does not by itself mean that the event
    // was dropped.
    std::vector<std::string> refusals;
    bool sent;
    // Lets EXPECT_EQ compare the log lines and the sent flag in one step, so an unexpected extra
    // line fails a case too.
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };
  // Measures by difference: it notes how many lines and held events exist, runs the call, and
  // looks only at what was added. Cases can therefore share one fixture without clearing anything
  // between them.
  Outcome outcomeOf(const std::function<void()>& call) {
    const std::size_t linesBefore = logManager_.lines().size();
    const std::size_t heldBefore = heldEventIds().size();
    call();
    // Has to come before both readings, since part of the work happens on the library's queue and
    // may log or store after the call has returned.
    drain();
    // Counts held events only. A page call leaves this false even when it is accepted, so the page
    // tests look mainly at the refusals.
    Outcome outcome{{}, heldEventIds().size() > heldBefore};
    const auto lines = logManager_.lines();
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
      // Lines with a flag above the warning flag, such as information, are no refusals and are
      // skipped.
      if (lines[i].flag > olcommon::kLogFlagWarning) continue;
      std::string refusal = lines[i].format;
      for (const nlohmann::json& argument : lines[i].arguments) {
        // Strings are added without the quotes dump() would put around them. The key
        // "analytics_init_error70" with the arguments "load" and 7200000 becomes
        // "analytics_init_error70 load 7200000".
        refusal += " " + (argument.is_string() ? argument.get<std::string>() : argument.dump());
      }
      outcome.refusals.push_back(refusal);
    }
    return outcome;
  }
};

// GoogleTest prints a failed comparison through this operator. It has to stay in the namespace of
// MetrovaTest to be found.
std::ostream& operator<<(std::ostream& out, const MetrovaTest::Outcome& outcome) {
  out << (outcome.sent ? "sent" : "not sent");
  for (const std::string& refusal : outcome.refusals) out << ", " << refusal;
  return out;
}

TEST_F(MetrovaTest, EventsAreCheckedBeforeTheyAreSent) {
  // Built from the library's constants, while the expected lines spell out 128 and 256, so
  // changing a limit fails the test.
  const std::string longest(kMaxEventIdBytes, 'e');
  const std::string longestLabel(kMaxLabelBytes, 'l');
  std::string wideId;  // three bytes a character: 43 make 129 bytes
  // 43 characters are far below 128, so this id is refused only if the limit counts bytes.
  for (int i = 0; i < 43; ++i) wideId += "页";
  nlohmann::json hundred = nlohmann::json::object();
  // Keys k0 to k99 make exactly 100 attributes; k100 below is the 101st and the first too many.
  for (int i = 0; i < 100; ++i) hundred["k" + std::to_string(i)] = i;
  nlohmann::json hundredAndOne = hundred;
  hundredAndOne["k100"] = 100;
  // Ten strings are the longest list accepted. The eleven below differ by one element, so the pair
  // fixes the boundary.
  const nlohmann::json tenStrings = {{"list", nlohmann::json(std::vector<std::string>(10, "x"))}};
  const nlohmann::json elevenStrings = {{"list", nlohmann::json(std::vector<std::string>(11, "x"))}};
  struct Case {
    const char* name;
    std::function<void()> call;
    Outcome outcome;
  };
  // Limits come in pairs, the last accepted value and the first refused one. The empty text value
  // is the one row that logs and is still sent. The duration rows go through the three overloads,
  // with id alone, with a label and with attributes, so the shared check is seen in each. In the
  // nested values, {{"a", 1}} builds a dictionary while a single json::object() in braces builds a
  // list holding one.
  const std::vector<Case> cases = {
      {"event", [] { Metrova::event("otherClickEvent"); }, {{}, true}},
      {"event with label", [] { Metrova::event("homePageClickEvent", "block_ads"); }, {{}, true}},
      {"id of 128 bytes", [&] { Metrova::event(longest); }, {{}, true}},
      {"id of 129 bytes", [&] { Metrova::event(longest + "e"); },
       {{"analytics_init_error40 " + longest + "e 128"}, false}},
      {"wide id of 129 bytes", [&] { Metrova::event(wideId); }, {{"analytics_init_error40 " + wideId + " 128"}, false}},
      {"blank id", [] { Metrova::event(" \t\n"); }, {{"analytics_init_error71  \t\n 128"}, false}},
      {"reserved id", [] { Metrova::event("_$!deep_link"); }, {{"analytics_init_error17 _$!deep_link"}, false}},
      {"label of 256 bytes", [&] { Metrova::event("otherClickEvent", longestLabel); }, {{}, true}},
      {"label of 257 bytes", [&] { Metrova::event("otherClickEvent", longestLabel + "l"); },
       {{"analytics_init_error72 " + longestLabel + "l 256"}, false}},
      {"begin with a long label", [&] { Metrova::beginEvent("load", longestLabel + "l"); },
       {{"analytics_init_error72 " + longestLabel + "l 256"}, false}},
      {"empty label", [] { Metrova::event("otherClickEvent", ""); }, {{}, true}},
      {"100 attributes", [&] { Metrova::event("tap", hundred); }, {{}, true}},
      {"101 attributes", [&] { Metrova::event("tap", hundredAndOne); }, {{"analytics_init_error65 10"}, false}},
      {"reserved attribute", [] { Metrova::event("tap", nlohmann::json{{"du", 1}}); },
       {{"analytics_init_error37 du"}, false}},
      {"count attribute", [] { Metrova::event("tap", nlohmann::json{{"__ct__", "1"}}); },
       {{"analytics_init_error37 __ct__"}, false}},
      {"link attribute", [] { Metrova::event("tap", nlohmann::json{{"_$!link", "x"}}); },
       {{"analytics_init_error37 _$!link"}, false}},
      {"null value", [] { Metrova::event("tap", nlohmann::json{{"k", nullptr}}); }, {{"analytics_init_error60"}, false}},
      {"long key", [] { Metrova::event("tap", nlohmann::json{{std::string(129, 'k'), 1}}); },
       {{"analytics_init_error59 " + std::string(129, 'k') + " 128"}, false}},
      {"empty text value", [] { Metrova::event("tap", nlohmann::json{{"k", ""}}); }, {{"analytics_init_warn7"}, true}},
      {"long text value", [] { Metrova::event("tap", nlohmann::json{{"k", std::string(257, 'v')}}); },
       {{"analytics_init_error61 " + std::string(257, 'v') + " 256"}, false}},
      {"dictionary value", [] { Metrova::event("tap", nlohmann::json{{"k", {{"a", 1}}}}); },
       {{"analytics_init_error61 k 10 10"}, false}},
      {"ten strings", [&] { Metrova::event("tap", tenStrings); }, {{}, true}},
      {"eleven strings", [&] { Metrova::event("tap", elevenStrings); }, {{"analytics_init_error64 list 10"}, false}},
      {"dictionary in a list", [] { Metrova::event("tap", nlohmann::json{{"k", {nlohmann::json::object()}}}); },
       {{"analytics_init_error62"}, false}},
      {"long text in a list", [] { Metrova::event("tap", nlohmann::json{{"k", {std::string(257, 'v')}}}); },
       {{"analytics_init_error63 256"}, false}},
      {"duration 7199999", [] { Metrova::event("load", Durations{7199999}); }, {{}, true}},
      {"duration 7200000", [] { Metrova::event("load", Durations{7200000}); },
       {{"analytics_init_error70 load 7200000"}, false}},
      {"duration 0", [] { Metrova::event("load", std::string("x"), Durations{0}); },
       {{"analytics_init_error70 load 7200000"}, false}},
      {"duration -1", [] { Metrova::event("load", nlohmann::json::object(), Durations{-1}); },
       {{"analytics_init_error70 load 7200000"}, false}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as the cases share one EXPECT.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcomeOf(c.call), c.outcome);
  }
}

TEST_F(MetrovaTest, EventsWaitForAnAppKeyAndPagesDoNot) {
  // Takes away the app key, which makes the event below be refused with a warning instead of held.
  library_->configureCache().setAppkey(std::nullopt);
  EXPECT_EQ(outcomeOf([] { Metrova::event("tap"); }), (Outcome{{"analytics_init_warn29"}, false}));
  // The false is no refusal here: no line was logged, and the page that getPageView returns next
  // shows that the call took effect.
  EXPECT_EQ(outcomeOf([] { Metrova::beginLogPageView("首页"); }), (Outcome{{}, false}));
  EXPECT_EQ(Metrova::getPageView(), std::optional<std::string>("首页"));
}

TEST_F(MetrovaTest, PageCallsAreCheckedUnlessPagesAreTrackedAutomatically) {
  // Must come before any page begins, to see the state in which there is no page.
  EXPECT_EQ(Metrova::getPageView(), std::nullopt);
  EXPECT_THAT(outcomeOf([] { Metrova::beginLogPageView(" "); }).refusals, ElementsAre("analytics_init_error52"));
  EXPECT_THAT(outcomeOf([] { Metrova::endLogPageView(""); }).refusals, IsEmpty()) << "an end goes to the engine";
  // Zero seconds is refused although the page name is valid.
  EXPECT_THAT(outcomeOf([] { Metrova::logPageView("首页", 0); }).refusals, ElementsAre("analytics_init_error51"));

  // The manual page calls are checked above this point because automatic tracking cannot be turned
  // off again: the second call only logs the warning, and the value stays true.
  Metrova::setAutoPageEnabled(true);
  Metrova::setAutoPageEnabled(false);
  EXPECT_THAT(linesOf("analytics_init_info15"), ElementsAre(nlohmann::json::array({"YES"})));
  EXPECT_EQ(linesOf("analytics_init_warn28").size(), 1u);
  EXPECT_TRUE(MetrovaApp::sharedInstance().autoPageEnabled());
  // Names and durations are valid here, so the warning can only come from automatic tracking. The
  // three manual calls are covered one by one, as each has to make the check.
  for (const auto& call : std::vector<std::function<void()>>{[] { Metrova::beginLogPageView("首页"); },
                                                             [] { Metrova::endLogPageView("首页"); },
                                                             [] { Metrova::logPageView("首页", 3); }}) {
    EXPECT_THAT(outcomeOf(call).refusals, ElementsAre("analytics_init_warn27"));
  }
}

TEST_F(MetrovaTest, SettingsReachTheirPlaces) {
  EXPECT_EQ(Metrova::getVersion(), "7.2.5");
  Metrova::setSecret("s3");
  // The empty secret must not overwrite "s3", which the next line confirms.
  Metrova::setSecret("");
  EXPECT_EQ(olcommon::OLConfigureCache::textWithKey("asecret"), std::optional<std::string>("s3"));
  // Only the type is given; the version has to stay empty rather than be refused together with it.
  Metrova::setWrapperType("flutter", "");
  EXPECT_EQ(MetrovaApp::sharedInstance().wrapperType(), "flutter");
  EXPECT_EQ(MetrovaApp::sharedInstance().wrapperVersion(), "");
  Metrova::setScenarioType(5);
  EXPECT_EQ(olcommon::OLConfigureCache::objectWithKey("scenariotype"), nlohmann::json(5));
  EXPECT_TRUE(MetrovaApp::checkScenario(1));

  // Comes before the real starts to show that an empty key logs its error and leaves the single
  // start unused.
  Metrova::startWithAppkey("");
  EXPECT_EQ(linesOf("analytics_init_error19").size(), 1u);
  {
    // Registers the class for this block only. The scenario type is therefore 1 inside it and 0
    // after the next start, which looks the class up again.
    objc::ClassRegistrar game(objc::Class("Gamrix"));
    Metrova::startWithAppkey(testing::kTestAppKey);
    EXPECT_EQ(MetrovaApp::sharedInstance().scenarioType(), 1u) << "the game-analytics module is there";
  }
  // The second start with a key still updates the scenario type but must not open another session,
  // hence one line counted below.
  Metrova::startWithAppkey(testing::kTestAppKey);
  // The session start may still be running on the queue, so its line is counted only after the
  // drain.
  drain();
  EXPECT_EQ(MetrovaApp::sharedInstance().scenarioType(), 0u);
  EXPECT_EQ(linesOf("analytics_init_info3").size(), 1u) << "one session start for two calls";
  Metrova::setLogEnabled(true);
  EXPECT_EQ(logManager_.levels().at(olcommon::kLogComponentAnalytics), olcommon::kLogLevelAll);
  // The component is registered under kLogPrefix, and setLogEnabled does this itself, with no
  // separate call needed before it.
  EXPECT_EQ(logManager_.registered().at(olcommon::kLogComponentAnalytics), "OstrelAnalytics");
}

}  // namespace
}  // namespace olanalytics
