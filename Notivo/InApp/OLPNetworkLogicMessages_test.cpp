/*
 * Tests the launch, card and statistics requests against a collector that plays the service, and
 * the check number on its own. A test queues answers, sends through the fixture's helpers, and
 * compares three things: what the handler heard, what the collector received, and what was kept in
 * the user defaults. The request limits live in those defaults and the device's clock decides when
 * they end, so tests move the clock or remove keys to let a further request through.
 */
#include <gtest/gtest.h>

#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/testing/MessageServiceTest.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/foundation/Bundle.h"
#include "platform/network/NetworkSettings.h"

namespace notivo {
namespace {

using olcommon::testing::Answer;

// The helpers send one request and return all the handler calls it led to, so the size of the
// result is the number of answers: 1 for an answered request, 0 for a refused label.
class MessageRequestTest : public testing::MessageServiceTest {
 protected:
  std::vector<Heard> launch(const std::string& pmode = "1") {
    std::vector<Heard> heard;
    OLPNetworkLogic::getLaunchMessageWithPmode(pmode, hear(heard));
    // The handler writes into the local vector, so the work has to be finished before the vector
    // is returned.
    drain();
    return heard;
  }
  std::vector<Heard> cardFor(const std::string& label, const std::string& pmode = "1") {
    std::vector<Heard> heard;
    OLPNetworkLogic::getCardMessageWithLabel(label, pmode, hear(heard));
    drain();
    return heard;
  }
  // Values are compared as JSON text: a number kept as floating point reads "600.0", and a missing
  // key reads "\"none\"" with its quotes.
  static std::string stored(const std::string& key) {
    return OLPADTool::readUserdefaultsByKey(key).value_or(nlohmann::json("none")).dump();
  }
};

TEST_F(MessageRequestTest, ALaunchRequestCarriesTheDeviceAndItsCounters) {
  // answer() sets the answer for all requests from here on, while answerNext() queues one for a
  // single request.
  collector_.answer(json(R"({"success":"ok"})"));
  ASSERT_EQ(launch("0").size(), 1u);
  ASSERT_EQ(paths(), std::vector<std::string>{"/admsg/v2/launch"});
  const nlohmann::json sent = body(0);
  EXPECT_EQ(sent["pmode"], "0");
  // "c" holds four counts: successes in total and today, then failures in total and today.
  EXPECT_EQ(sent["c"], "0.0.0.0");
  EXPECT_EQ(sent["device_token"], hex('a'));
  // The clock starts at 2026-01-01 00:00:00 UTC, which is 08:00 at GMT+0800.
  EXPECT_EQ(sent["t"], "1767225600.000000");
  EXPECT_TRUE(sent["header"].is_object());
  EXPECT_FALSE(sent.contains("label"));
  launch();
  // The second request reports the first one's success, 1 in total and 1 today; its own result
  // will show only in the third.
  EXPECT_EQ(body(1)["c"], "1.1.0.0");
}

TEST_F(MessageRequestTest, EveryRequestAnswersOnce) {
  struct Case {
    std::string name;
    Answer answer;
    bool reply;               // (reply, none), else (none, error)
    std::optional<long> error;
    std::string counters;     // the next request's "c"
    bool replyTimeKept;
  };
  // "fail" is the case to watch: it reaches the handler as a reply and keeps the reply time, yet
  // moves no counter. A lost connection is the one case that keeps no reply time.
  const std::vector<Case> cases = {
      {"ok", json(R"({"success":"ok","data":{"sduration":0}})"), true, std::nullopt, "1.1.0.0", true},
      {"fail", json(R"({"success":"fail","error":"no message"})"), true, std::nullopt, "0.0.0.0", true},
      {"another success", json(R"({"success":"maybe","data":{"sduration":0}})"), false, kOLPErrorBadResponse,
       "0.0.1.1", true},
      {"no success at all", json(R"({"data":{}})"), false, kOLPErrorBadResponse, "0.0.1.1", true},
      {"no reply", Answer::reset(), false, std::nullopt, "0.0.1.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a clean start: a kept reply time would hide whether this reply was recorded,
    // and old counts would add to the expected ones.
    foundation::UserDefaults::standard()->removeObjectForKey("kOLPADUserDefaultKeyForLaunchADPostLimited");
    for (const char* key : {"kOLPADUserDefaultKeyForLaunchTotalPostsNum", "kOLPADUserDefaultKeyForLaunchTodayPostsNum",
                            "kOLPADUserDefaultKeyForLaunchTotalPostsfailNum",
                            "kOLPADUserDefaultKeyForLaunchTodayPostsfailNum"}) {
      OLPADTool::removeUserdefaultsByKey(key);
    }
    collector_.answerNext(c.answer);
    const std::vector<Heard> heard = launch();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].reply.has_value(), c.reply);
    EXPECT_EQ(heard[0].error.has_value(), !c.reply);
    if (c.error) {
      EXPECT_EQ(heard[0].error, c.error);
    }
    // Comparing the match with a bool covers both directions, so the time must be absent when no
    // reply came.
    EXPECT_EQ(stored("kOLPADUserDefaultKeyForLaunchADPostLimited") == "1767225600.0", c.replyTimeKept);
    // The counters are visible only in a request body, so a second request is sent just to read
    // what the first one left.
    collector_.answerNext(json(R"({"success":"ok"})"));
    launch();
    EXPECT_EQ(body(collector_.requests().size() - 1)["c"], c.counters);
  }
}

// The launch window waits for this call: a reply of any shape must end in it, once.
TEST_F(MessageRequestTest, EveryReplyShapeEndsInExactlyOneCall) {
  // Covers fields of the wrong type, replies that are no object, cut-off JSON and an empty body.
  const std::vector<Answer> answers = {
      json(R"({"errors":[]})"),  json(R"({"errors":5})"),    json(R"({"errors":null})"),
      json(R"({"errors":"x"})"), json(R"({"errors":{}})"),   json(R"({"success":5})"),
      json("[]"),                json("5"),                  json("\"ok\""),
      json("null"),              json("{\"success\":"),      json(""),
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.body);
    // Queued twice because each shape is used up once by the launch request and once by the card
    // request.
    collector_.answerNext(answer);
    collector_.answerNext(answer);
    EXPECT_EQ(launch().size(), 1u);
    EXPECT_EQ(cardFor("home").size(), 1u);
    // Without the reply times both requests of the next shape are sure to be sent and not answered
    // as too fast.
    OLPADTool::removeUserdefaultsByKey("kOLPADUserDefaultKeyForLaunchADPostLimited");
    OLPADTool::removeUserdefaultsByKey("homePostLimited");
  }
}

TEST_F(MessageRequestTest, TheServicesIntervalHoldsBackTheNextRequest) {
  // sduration is the interval for pmode "0" and pduration the one for "1". Here one comes as a
  // number and the other as text.
  collector_.answerNext(json(R"({"success":"ok","data":{"sduration":600,"pduration":"30"}})"));
  ASSERT_EQ(launch("0").size(), 1u);  // the very first request passes
  EXPECT_EQ(stored("kOLPADUserDefaultKeyForPostsDuration"), "600.0");
  EXPECT_EQ(stored("kOLPADUserDefaultKeyForPostpDuration"), "30.0");  // a text is kept as its number

  // One second short of the 600, so the request must still be held back.
  device_->dispatch().runFor(599);
  std::vector<Heard> heard = launch("0");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].reply, (nlohmann::json{{"success", "requesttoofast"}}));
  // The count stays at 1, which shows that the answer was made on the device.
  EXPECT_EQ(collector_.requests().size(), 1u);

  // pmode "1" takes the other interval.
  collector_.answerNext(json(R"({"success":"ok","data":{"sduration":600}})"));
  // 599 seconds are well past the 30 of pmode "1", so this one is sent. Its reply also restarts
  // the wait for pmode "0", because both share the launch reply time.
  heard = launch("1");
  EXPECT_EQ(heard.at(0).reply.value()["success"], "ok");
  EXPECT_EQ(stored("kOLPADUserDefaultKeyForPostpDuration"), "\"none\"");  // a reply without it removes it

  // Exactly 600 seconds after that last reply: an elapsed time equal to the interval is enough.
  device_->dispatch().runFor(600);
  collector_.answerNext(json(R"({"success":"ok"})"));
  EXPECT_EQ(launch("0").at(0).reply.value()["success"], "ok");
  EXPECT_EQ(collector_.requests().size(), 3u);
}

TEST_F(MessageRequestTest, TodaysCountersStartFromZeroOnANewDay) {
  collector_.answer(json(R"({"success":"ok"})"));
  launch();
  collector_.answerNext(json(R"({"success":"odd"})"));
  launch();
  launch();
  EXPECT_EQ(body(2)["c"], "1.1.1.1");
  // 2026-01-01 23:59:59 at GMT+0800: still the same day.
  device_->dispatch().runFor(16 * 3600 - 1);
  launch();
  EXPECT_EQ(body(3)["c"], "2.2.1.1");
  // The clock began at 08:00 local time, so this last second completes 16 hours and reaches
  // midnight.
  device_->dispatch().runFor(1);
  launch();
  // Three good replies and one odd one are behind it: the totals 3 and 1 carry on, and both of
  // today's counts drop to 0.
  EXPECT_EQ(body(4)["c"], "3.0.1.0");
  launch();
  // The first request of the new day succeeded, so the total is 4 and today's count 1.
  EXPECT_EQ(body(5)["c"], "4.1.1.0");
}

TEST_F(MessageRequestTest, ACardRequestIsLimitedPerLabel) {
  collector_.answerNext(json(R"({"success":"ok","data":{"sduration":600}})"));
  ASSERT_EQ(cardFor("home", "0").size(), 1u);
  EXPECT_EQ(paths().back(), "/admsg/v2/getmsg");
  EXPECT_EQ(body(0)["label"], "home");
  EXPECT_EQ(body(0)["pmode"], "0");
  EXPECT_EQ(body(0)["c"], "0.0.0.0");

  // The interval is the service's, shared by all labels; the last reply time is the label's.
  collector_.answer(json(R"({"success":"ok","data":{"sduration":600}})"));
  // "away" has had no reply yet, so it is sent although the 600 seconds from the reply for "home"
  // are in force.
  EXPECT_EQ(cardFor("away", "0").at(0).reply.value()["success"], "ok");
  EXPECT_EQ(cardFor("home", "0").at(0).reply.value()["success"], "requesttoofast");
  EXPECT_EQ(collector_.requests().size(), 2u);
  // The counters belong to card requests as a whole: the request for "away" reports the success of
  // the one for "home".
  EXPECT_EQ(body(1)["c"], "1.1.0.0");
}

TEST_F(MessageRequestTest, TheEleventhLabelIsRefused) {
  collector_.answer(json(R"({"success":"ok"})"));
  // Ten different labels use up the allowance; all of them must still be answered.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(cardFor("label" + std::to_string(i)).size(), 1u);
  EXPECT_EQ(collector_.requests().size(), 10u);

  EXPECT_TRUE(cardFor("label10").empty());  // no answer at all
  EXPECT_EQ(collector_.requests().size(), 10u);
  EXPECT_EQ(pushLines("push_innermessage_error6"), 1u);

  EXPECT_EQ(cardFor("label3").size(), 1u);  // a label already asked for still goes
  EXPECT_EQ(collector_.requests().size(), 11u);
}

// The card requests keep the app's build version, which the build gives it; the first card request
// of a new build forgets the one kept for the old build, and the next keeps the new one.
TEST_F(MessageRequestTest, ANewBuildVersionReplacesTheKeptOneOverTwoCardRequests) {
  const nlohmann::json built = foundation::Bundle::main().objectForInfoDictionaryKey("CFBundleVersion");
  ASSERT_TRUE(built.is_string() && !built.get_ref<const std::string&>().empty()) << built;
  // Made from the real version so that the two differ whatever the build was given.
  const std::string newBuild = built.get<std::string>() + "1";
  auto kept = [] { return OLPADTool::readUserdefaultsByKey("kOLPADUserDefaultKeyForAppVersion"); };
  collector_.answer(json(R"({"success":"ok"})"));

  cardFor("home");
  EXPECT_EQ(kept(), built);
  EXPECT_EQ(body(0)["header"]["app_version"], built);

  olcommon::testing::useShippedBundleWith(device_.root() / "NewBuild.app", {{"CFBundleVersion", newBuild}});
  cardFor("home");
  // The first card request that meets the new version only removes the old one, so nothing is kept
  // until the request after it.
  EXPECT_EQ(kept(), std::nullopt);
  cardFor("home");
  EXPECT_EQ(kept(), nlohmann::json(newBuild));
  EXPECT_EQ(body(2)["header"]["app_version"], newBuild);
  EXPECT_EQ(collector_.requests().size(), 3u);
}

TEST_F(MessageRequestTest, StatisticsAreSentOnlyWithParameters) {
  std::vector<Heard> heard;
  // Without parameters the call is dropped entirely: the handler hears nothing and the collector
  // receives nothing.
  OLPNetworkLogic::postStatisticsWithParams(std::nullopt, hear(heard));
  drain();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(collector_.requests().empty());

  collector_.answerNext(Answer::reset());
  OLPNetworkLogic::postStatisticsWithParams(nlohmann::json{{kOLPStatisticsMsgIDKey, "m"}, {kOLPStatisticsMsgTypeKey, "2"},
                                                           {kOLPStatisticsDisplayTimesKey, 1}},
                                            hear(heard));
  drain();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].reply);
  EXPECT_TRUE(heard[0].error);
  EXPECT_EQ(paths(), std::vector<std::string>{"/admsg/v2/stats"});
  EXPECT_EQ(body(0)["msg_id"], "m");
  EXPECT_EQ(body(0)["num_display"], 1);
  // A counter missing from the parameters still has its field in the body, as null.
  EXPECT_TRUE(body(0)["num_close"].is_null());
  EXPECT_FALSE(body(0).contains("pmode"));
}

// A request that fails leaves one error line saying which request it was and why it failed.
TEST_F(MessageRequestTest, AFailedRequestLogsWhichRequestAndWhy) {
  // Every host is routed here in the certificate case, where the connection must fail on this
  // collector's certificate.
  olcommon::testing::Collector untrusted;
  struct Case {
    std::string name;
    // Returns nothing because the ASSERT macros used in some of these functions need a void
    // function to return from.
    std::function<void()> arrange;
    std::string why;  // in the line
  };
  const std::vector<Case> cases = {
      {"offline", [&] { device_->setConnection(device::ConnectionKind::none); }, "offline"},
      {"no route", [&] { ASSERT_TRUE(network::NetworkSettings(*device_).removeAllRoutes().ok()); }, "no route"},
      {"refused certificate",
       [&] { ASSERT_TRUE(network::NetworkSettings(*device_).setRoute("*", untrusted.endpoint()).ok()); },
       "certificate"},
      {"a status other than 2xx", [&] { collector_.answer(json(R"({"success":"ok"})", 503)); }, "HTTP 503"},
      {"a body that is no JSON", [&] { collector_.answer(json("<html>")); }, "no JSON"},
      {"a body too large to keep",
       [&] {
         // 300 * 1024 is 307200 digits, clearly over the 262144 bytes the log line must name.
         const std::string digits(300 * 1024, '9');
         collector_.answer(json(R"({"success":"ok","data":{"pduration":")" + digits + R"("}})"));
       },
       "more than 262144 bytes"},
  };
  struct Request {
    std::string path;
    std::function<void()> send;
  };
  const std::vector<Request> requests = {
      {"/admsg/v2/launch", [&] { launch(); }},
      {"/admsg/v2/getmsg", [&] { cardFor("home"); }},
      {"/admsg/v2/stats",
       [&] {
         // Sent without a handler, so the failure must be logged even when nobody waits for the
         // answer.
         OLPNetworkLogic::postStatisticsWithParams(nlohmann::json{{kOLPStatisticsMsgIDKey, "m"}}, nullptr);
         drain();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    for (const Request& request : requests) {
      SCOPED_TRACE(request.path);
      // The log runs on through all cases, so only the lines added after this point belong to the
      // request.
      const std::size_t before = logManager_.lines().size();
      request.send();
      std::vector<std::string> errors;
      const auto lines = logManager_.lines();
      for (std::size_t i = before; i < lines.size(); ++i) {
        if (lines[i].component == olcommon::kLogComponentPush && lines[i].flag == olcommon::kLogFlagError) {
          errors.push_back(lines[i].format + " " + lines[i].arguments.dump());
        }
      }
      // Exactly one line: a second for the same failure would be as wrong as none. Path and reason
      // are then looked for in its format and arguments together.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(request.path), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
    }
    // The oversized body carried a pduration, so a value found here would mean that part of a
    // refused reply had been used.
    EXPECT_FALSE(OLPADTool::readUserdefaultsByKey("kOLPADUserDefaultKeyForPostpDuration")) << "nothing is kept";
    // Undoes whatever the case arranged, connection, routes or answer, so that the next case fails
    // for its own reason only.
    device_->setConnection(device::ConnectionKind::wifi);
    collector_.serveOnDevice(*device_);
    collector_.answer(json(R"({"success":"ok"})"));
  }
}

// An empty object has no check number at all, which differs from the digest of an empty text.
TEST(CheckNumberTest, ValuesAreJoinedInKeyOrderWithTheHeaderDigestedFirst) {
  EXPECT_EQ(OLPNetworkLogic::getCheckNumBy(nlohmann::json::object()), std::nullopt);
  // "a2" before "A10" (numbers by value, case ignored), "b" last.
  EXPECT_EQ(OLPNetworkLogic::getCheckNumBy({{"b", "3"}, {"A10", "2"}, {"a2", "1"}}), OLPADTool::md5String("123"));
  // The nested keys are sorted as well: "y" gives "x" and "z" gives 5, joined to "x5". That digest
  // then stands as the value of "header", which sorts before "t", so the text digested last is the
  // digest followed by "1.5".
  const std::string header = OLPADTool::md5String("x5").value();
  EXPECT_EQ(OLPNetworkLogic::getCheckNumBy({{"header", {{"z", 5}, {"y", "x"}}}, {"t", "1.5"}}),
            OLPADTool::md5String(header + "1.5"));
}

}  // namespace
}  // namespace notivo
