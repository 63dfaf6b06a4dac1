/*
 * Runs profile sign-in and sign-off through the public Metrova calls and checks the traces they
 * leave: the envelopes built, the session rows, the cached profile and what the crash module was
 * told. The calls take effect on the work queue, so each test drains it before reading anything.
 * One test follows a full identity change inside a session, the other the cases that must not
 * restart it and the sign-off that must.
 */
#include "OLAnalytics/Core/internal/Profiles.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "platform/objc/Registry.h"

namespace olanalytics {
namespace {

using nlohmann::json;
using olcommon::OLConfigureCache;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives the tests a recording envelope builder, an activated and reachable setup, and a
// stand-alone "Crashorn" class that records the user info it receives.
class ProfilesTest : public testing::AnalyticsTest {
 protected:
  ProfilesTest() {
    useBuilder();
    OLConfigureCache::setObject("YES", "olZeroKey");
    OLConfigureCache::sharedInstance().updateReachability(1);
  }
  static void startSession() { MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey); }
  static std::optional<std::string> cached(const char* key) { return OLConfigureCache::textWithKey(key); }
  // Rows of the session in "__sd", open or closed.
  static std::int64_t sessionRows(const std::string& sid) {
    return OLUaDB::sharedInstance().rowSdCountInTable(OLUaDB::kSessionTable, sid).value();
  }
  static bool closed(const std::string& sid) { return !OLUaDB::sharedInstance().loadSdTable(sid).value().empty(); }

  // Declared before the registrar whose callback appends to it, so it is built first and destroyed
  // last.
  std::vector<json> crashModuleInfo_;
  objc::ClassRegistrar crashModule_ = objc::ClassRegistrar::replacing(
      objc::Class("Crashorn").classMethod("setCrashUerInfo:", [this](const objc::Arguments& arguments) -> objc::Value {
        crashModuleInfo_.push_back(arguments.at(0).plist());
        return {};
      }));
};

TEST_F(ProfilesTest, ASignInClosesAndReportsTheSessionThenStartsOneUnderTheNewIdentity) {
  startSession();
  drain();
  const std::string first = engine()->sessionID();
  Metrova::event("tap");
  advance(5);
  // Marks where the sign-in's calls begin, so envelopes built while the session was launched are
  // not counted below.
  const std::size_t before = builder_->calls().size();
  Metrova::profileSignInWithPUID("user-1", "mail");
  drain();

  const std::string second = engine()->sessionID();
  EXPECT_NE(second, first);
  const auto calls = builder_->calls();
  std::vector<olcommon::testing::RecordingEnvelopeBuilder::Call> made;
  for (std::size_t i = before; i < calls.size(); ++i) {
    if (calls[i].name.starts_with("build")) made.push_back(calls[i]);
  }
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].name, "buildEnvelopeWithExtHeader") << "first the closed session's report";
  const json& report = made[0].arguments[1]["analytics"];
  ASSERT_EQ(report["sessions"].size(), 1u);
  EXPECT_EQ(report["sessions"][0]["id"], first);
  // The clock moved by 5 seconds between the start and the sign-in, which the report gives as 5000
  // ms.
  EXPECT_EQ(report["sessions"][0]["duration"], 5000);
  EXPECT_EQ(report["ekv"][0][first][0]["id"], "tap");
  // The restart builds this report before it runs the profile change, so the cache still held no
  // puid.
  EXPECT_FALSE(report.contains("active_user")) << "reported before the profile changed";

  EXPECT_EQ(made[1].name, "buildEnvelopeWithExtHeader:subFolder") << "then the new session's start";
  const json& start = made[1].arguments[1]["analytics"];
  EXPECT_EQ(start["sessions"][0]["id"], second);
  // The start record of the second session is made after the profile change, hence the new user
  // here and not in the report above.
  EXPECT_EQ(start["active_user"], (json{{"provider", "mail"}, {"puid", "user-1"}}));

  EXPECT_EQ(sessionRows(first), 0) << "reported, so removed";
  EXPECT_EQ(sessionRows(second), 1);
  EXPECT_FALSE(closed(second)) << "the new session is open";
  EXPECT_EQ(cached("OLProfilePUID"), "user-1");
  EXPECT_EQ(cached("OLProfileProvider"), "mail");
  // Exactly one entry: the crash module hears of the profile once per restart.
  EXPECT_THAT(crashModuleInfo_, ElementsAre(json{{"ol_app_puid", "user-1"}, {"ol_app_provider", "mail"}}));
}

TEST_F(ProfilesTest, WithoutAChangeOrASessionOnlyTheCacheChanges) {
  // Without a session: only cached.
  Metrova::profileSignInWithPUID("user-1");
  drain();
  EXPECT_EQ(cached("OLProfilePUID"), "user-1");
  // The sign-in named no provider, and "_adhoc" is what ends up cached.
  EXPECT_EQ(cached("OLProfileProvider"), "_adhoc");
  EXPECT_THAT(crashModuleInfo_, IsEmpty());

  startSession();
  drain();
  const std::string sid = engine()->sessionID();
  // The session started with user-1 and "_adhoc" already cached, so both comparisons in signIn
  // match and it returns before the restart.
  Metrova::profileSignInWithPUID("user-1");  // as cached: nothing
  drain();
  EXPECT_EQ(engine()->sessionID(), sid);

  Metrova::profileSignOff();
  drain();
  EXPECT_NE(engine()->sessionID(), sid) << "a sign-off in a session restarts it";
  EXPECT_EQ(cached("OLProfilePUID"), std::nullopt);
  EXPECT_EQ(cached("OLProfileProvider"), std::nullopt);
  // Still a single entry, with empty texts: neither sign-in above reached the crash module, and
  // the sign-off clears its user.
  EXPECT_THAT(crashModuleInfo_, ElementsAre(json{{"ol_app_puid", ""}, {"ol_app_provider", ""}}));

  const std::string signedOff = engine()->sessionID();
  // The first sign-off removed the puid, so this one returns at once and the session id and the
  // record count stay.
  Metrova::profileSignOff();  // no puid cached: nothing
  drain();
  EXPECT_EQ(engine()->sessionID(), signedOff);
  EXPECT_EQ(crashModuleInfo_.size(), 1u);
}

}  // namespace
}  // namespace olanalytics
