/*
 * Checks which intervals survive, coming from a reply or already stored, and whether they then
 * hold a request back. Each case writes or records a value, lets time pass after a reply through
 * mayRequestAfter, and looks at the stored values. The first test also counts the refusal lines.
 * Both are tables of cases that share one set of user defaults, so each case first sets the keys
 * it depends on.
 */
#include "Notivo/InApp/MessageRequestLimits.h"

#include <gtest/gtest.h>

#include "Notivo/InApp/OLPADTool.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/UserDefaults.h"

namespace notivo {
namespace {

// The keys are spelled out here, so a key changed in the code alone makes these tests fail instead
// of silently losing stored values.
constexpr const char* kLastReply = "kOLPADUserDefaultKeyForLaunchADPostLimited";
constexpr const char* kPostsDuration = "kOLPADUserDefaultKeyForPostsDuration";
constexpr const char* kPostpDuration = "kOLPADUserDefaultKeyForPostpDuration";
constexpr const char* kInForce = "kOLPADUserDefaultKeyForPostDuration";

class MessageRequestLimitsTest : public olcommon::testing::LibraryTest {
 protected:
  static std::optional<nlohmann::json> stored(const char* key) { return OLPADTool::readUserdefaultsByKey(key); }
  // Whether a launch request with the pmode may go `later` seconds after a reply.
  bool mayRequestAfter(const std::string& pmode, double later) {
    // The reply time is recorded before the dispatch runs, so `later` is the time mayRequest
    // measures.
    MessageRequestLimits::recordReplyTime(kLastReply);
    device_->dispatch().runFor(later);
    return MessageRequestLimits::mayRequest(pmode, kLastReply);
  }
  static std::size_t defaultsSize() { return foundation::UserDefaults::standard()->dictionaryRepresentation().dump().size(); }
  std::vector<olcommon::testing::RecordingLogManager::Line> refusals() const {
    return logManager_.linesWithFormat(MessageRequestLimits::kRefusedIntervalLine);
  }
};

// The service's "sduration" and "pduration" are kept as numbers of seconds from 0 to a week; any
// other value is refused with a line and holds nothing back.
TEST_F(MessageRequestLimitsTest, TheServicesIntervalsAreKeptAsNumbersWithinAWeek) {
  // 1048576 digits, which strtod reads as infinity; the text also shows whether the log line and
  // the defaults stay small.
  const std::string hugeText(1 << 20, '9');
  struct Case {
    std::string name;
    nlohmann::json value;
    std::optional<double> kept;
  };
  const std::vector<Case> cases = {
      {"seconds", 600, 600},
      {"a fraction", 2.5, 2.5},
      {"none at all", 0, 0},
      {"a week", 604800, 604800},
      {"a number as text", "30", 30},
      {"more than a week", 604801, std::nullopt},
      {"1e300", 1e300, std::nullopt},
      {"negative", -5, std::nullopt},
      {"text nan", "nan", std::nullopt},
      {"text inf", "inf", std::nullopt},
      {"text 1e300", "1e300", std::nullopt},
      {"text without a number", "soon", std::nullopt},
      {"a megabyte of digits", hugeText, std::nullopt},
      {"a Boolean", true, std::nullopt},
      {"an object", nlohmann::json::object(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 60 stands for an interval kept earlier. If a refusal left it in place, the request one
    // second after the reply would be held back.
    OLPADTool::writeUserdefaultsByKey(kPostpDuration, 60);
    // Lines of earlier cases stay recorded, so only the difference counts.
    const std::size_t refusalsBefore = refusals().size();
    MessageRequestLimits::recordIntervals({{"data", {{"sduration", 1}, {"pduration", c.value}}}});
    const std::optional<nlohmann::json> kept = stored(kPostpDuration);
    if (c.kept) {
      ASSERT_TRUE(kept);
      EXPECT_TRUE(kept->is_number()) << kept->dump();
      EXPECT_EQ(kept->get<double>(), *c.kept);
      EXPECT_EQ(refusals().size(), refusalsBefore);
    } else {
      EXPECT_FALSE(kept) << "a refused value is not kept, nor is the one before it";
      ASSERT_EQ(refusals().size(), refusalsBefore + 1);
      EXPECT_EQ(refusals().back().arguments.at(0), "pduration");
      // shortJSON cuts the quoted value to 200 bytes and dots, which leaves room for the name and
      // the limit.
      EXPECT_LT(refusals().back().arguments.dump().size(), 400u) << "the line quotes a short piece";
    }
    // The valid "sduration" in the same reply is kept even when "pduration" is refused. It is
    // stored as 1.0, which the JSON comparison takes as equal to 1.
    EXPECT_EQ(stored(kPostsDuration), nlohmann::json(1));
    EXPECT_LT(defaultsSize(), 2048u);
    // One second after the reply, 0 lets the request go, 2.5 and 600 hold it back, and a refused
    // value leaves no interval to wait for.
    EXPECT_EQ(mayRequestAfter("1", 1), !c.kept || *c.kept <= 1);
  }
}

// What an earlier version stored as it came is still read, text by its leading number; a value
// that is no sane interval is dropped at its first reading, so that it holds nothing back.
TEST_F(MessageRequestLimitsTest, AnIntervalStoredByAnEarlierVersionIsReadOrDropped) {
  struct Case {
    std::string name;
    const char* key;
    nlohmann::json value;
    std::string pmode;
    bool holdsBack;  // one second after a reply
  };
  const std::vector<Case> cases = {
      {"text seconds", kPostsDuration, "600", "0", true},
      {"text nan", kPostsDuration, "nan", "0", false},
      {"text 1e300", kPostpDuration, "1e300", "1", false},
      {"number 1e300", kPostpDuration, 1e300, "1", false},
      {"thirty megabytes of digits", kPostpDuration, std::string(30 << 20, '9'), "1", false},
      {"the interval in force, for another pmode", kInForce, "inf", "2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // mayRequest writes the interval in force as well, so the first case would otherwise leave its
    // 600 to the following ones.
    for (const char* key : {kPostsDuration, kPostpDuration, kInForce}) OLPADTool::removeUserdefaultsByKey(key);
    OLPADTool::writeUserdefaultsByKey(c.key, c.value);
    EXPECT_EQ(mayRequestAfter(c.pmode, 1), !c.holdsBack);
    EXPECT_LT(defaultsSize(), 2048u);
    if (c.holdsBack) {
      EXPECT_EQ(stored(c.key), nlohmann::json(600.0)) << "read once, kept as a number";
      EXPECT_EQ(stored(kInForce), nlohmann::json(600.0));
    } else {
      // The slot goes when its reading is refused, and the interval in force goes because
      // mayRequest passes the missing value on.
      EXPECT_FALSE(stored(c.key));
      EXPECT_FALSE(stored(kInForce));
    }
  }
}

}  // namespace
}  // namespace notivo
