/*
 * Tests the token decisions from outside: a test sets the stored state, hands tokens over, drains
 * the queues and reads the push envelopes back as Reports. The state lives in shared singletons
 * and the configuration cache, so the table test removes the keys it depends on before each case.
 * Its own reports are told from earlier ones by counting the envelopes before the hand-over.
 */
#include "Notivo/OLPIntermediateLogic.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Notivo/Notivo.h"
#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/testing/PushTest.h"
#include "OLCommon/OLUtils.h"

namespace notivo {
namespace {

using testing::PushTest;

// One envelope cut down to what a decision settles: the path and the two token texts. The
// defaulted equality lets whole vectors be compared, order included.
struct Report {
  std::string path;
  std::string token;
  std::string old;
  bool operator==(const Report&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Report's namespace. An
// empty old token is fine, as substr(0, 8) accepts position 0 of an empty text.
void PrintTo(const Report& report, std::ostream* out) {
  *out << report.path << " " << report.token.substr(0, 8) << " old " << report.old.substr(0, 8);
}

class TokenDecisionTest : public PushTest {
 protected:
  std::vector<Report> reports() const {
    std::vector<Report> found;
    for (const nlohmann::json& envelope : pushEnvelopes()) {
      // Only the first record is read; at(0) throws on an empty array, so an envelope without
      // records fails the test instead of being passed over.
      const nlohmann::json record = envelope["push"].at(0);
      found.push_back({envelope["path"], record["device_token"], record["old_device_token"]});
    }
    return found;
  }
  // Writes the store directly, without going through a decision, so preparing a case makes no
  // report of its own.
  static void store(const std::string& token, const std::optional<std::string>& old = std::nullopt) {
    OLPCoreData::sharedInstance().setToken(token);
    OLPCoreData::sharedInstance().setOldToken(old);
  }
};

const std::string kZeros(kZeroDeviceToken);

TEST_F(TokenDecisionTest, EachHandOverReportsAsTheStoredStateAndPolicySay) {
  const std::string a = raw(32, 'a'), b = raw(32, 'b'), c = raw(32, 'c');
  struct Case {
    std::string name;
    std::function<void()> before;
    std::vector<std::optional<std::string>> handedOver;  // nothing: a push start
    std::vector<Report> expected;
    std::optional<std::string> storedAfter;
    std::optional<std::string> oldAfter;
  };
  const std::vector<Case> cases = {
      {"the first token is registered with an empty old token", [] {}, {a},
       {{"olpx_push_register", hex('a'), ""}}, a, std::nullopt},
      {"A to B and B to C on one day are both registered", [&] {
         // Marks today as registered with A still stored, so the two expected registers show that
         // a changed token gets past the daily mark.
         store(a);
         OLPCoreData::sharedInstance().updateRegisterSendedDate();
       },
       {b, c}, {{"olpx_push_register", hex('b'), hex('a')}, {"olpx_push_register", hex('c'), hex('b')}}, c, b},
      {"policy 0: the stored token is registered once a day", [&] { store(a, b); }, {a, a},
       {{"olpx_push_register", hex('a'), hex('b')}}, a, b},
      {"policy 1: the stored token is never reported", [&] {
         store(a);
         OLPCoreData::sharedInstance().setReportPolicy(1);
       },
       {a, a}, {}, a, std::nullopt},
      {"policy 2: the stored token is a launch report every time", [&] {
         store(a);
         OLPCoreData::sharedInstance().setReportPolicy(2);
       },
       {a, a}, {{"olpx_push_launch", hex('a'), ""}, {"olpx_push_launch", hex('a'), ""}}, a, std::nullopt},
      {"a push start with nothing stored is one launch report of the placeholder a day", [] {}, {std::nullopt, std::nullopt},
       {{"olpx_push_launch", kZeros, ""}}, std::nullopt, std::nullopt},
      {"a push start reports the stored tokens", [&] { store(a, b); }, {std::nullopt},
       {{"olpx_push_launch", hex('a'), hex('b')}}, a, b},
      {"a 16-byte token has no string: the placeholder goes", [] {}, {raw(16, 'x')},
       {{"olpx_push_register", kZeros, ""}}, raw(16, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    useBuilder();
    olcommon::OLConfigureCache::sharedInstance().setENetStatus(1);
    // With these keys gone a case starts without tokens, daily marks or a set policy; the policy 0
    // cases rely on that, as they do not set one.
    olcommon::OLConfigureCache::removeObjectForKey("kNotivoUserDefaultKeyForDeviceToken");
    olcommon::OLConfigureCache::removeObjectForKey(kOldDeviceTokenKey);
    olcommon::OLConfigureCache::removeObjectForKey(kRegisterDateKey);
    olcommon::OLConfigureCache::removeObjectForKey(kLaunchDateKey);
    olcommon::OLConfigureCache::removeObjectForKey(kReportPolicyKey);
    c.before();
    // Taken after the case's preparation and before its hand-overs, so the erase below leaves just
    // what the hand-overs caused.
    const std::size_t before = reports().size();
    for (const std::optional<std::string>& token : c.handedOver) {
      OLPIntermediateLogic::registerDeviceToken(token);
      // Draining between hand-overs lets the first report finish before the second decision reads
      // the daily mark. With A handed over twice under policy 0, that is how the second one finds
      // the day already reported.
      drain();
    }
    std::vector<Report> made = reports();
    made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(made, c.expected);
    EXPECT_EQ(OLPCoreData::sharedInstance().token(), c.storedAfter);
    EXPECT_EQ(OLPCoreData::sharedInstance().oldToken(), c.oldAfter);
  }
  EXPECT_FALSE(logManager_.linesWithFormat("push_notivo_error5").empty());
}

TEST_F(TokenDecisionTest, TheStoredTokenHandedToNotivoOnlyMarksItRegistering) {
  OLPCoreData::sharedInstance().setToken(raw(32, 'a'));
  Notivo::registerDeviceToken(raw(32, 'a'));
  drain();
  // Going through Notivo with the token already stored makes no report at this point; only the
  // state of the shared object changes, as the next two checks show.
  EXPECT_TRUE(pushEnvelopes().empty());
  EXPECT_TRUE(Notivo::sharedInstance().tokenRegistering());
  EXPECT_EQ(Notivo::sharedInstance().curToken(), raw(32, 'a'));
}

TEST_F(TokenDecisionTest, WithoutANetworkTheFactIsDroppedAndTheNextDecisionSendsIt) {
  olcommon::OLConfigureCache::sharedInstance().setENetStatus(0);
  OLPIntermediateLogic::registerDeviceToken(std::nullopt);
  drain();
  EXPECT_TRUE(pushEnvelopes().empty());
  // The dropped report must leave the daily mark unset, or the second push start below would send
  // nothing.
  EXPECT_FALSE(OLPCoreData::sharedInstance().launchDailySended());
  EXPECT_EQ(logManager_.linesWithFormat("No network: the device-token report (%@) is dropped; the next launch decides again.")
                .size(),
            1u);
  olcommon::OLConfigureCache::sharedInstance().setENetStatus(1);
  OLPIntermediateLogic::registerDeviceToken(std::nullopt);
  drain();
  // One report, not two: the dropped one is not kept for later, and the second push start decides
  // afresh.
  EXPECT_EQ(reports(), (std::vector<Report>{{"olpx_push_launch", kZeros, ""}}));
  EXPECT_TRUE(OLPCoreData::sharedInstance().launchDailySended());
  // The two daily marks are separate, so a launch report does not use up the day's register
  // report.
  EXPECT_FALSE(OLPCoreData::sharedInstance().registerDailySended());
}

}  // namespace
}  // namespace notivo
