/*
 * Tests the toolbox on a simulated device whose clock the tests move themselves, so dates can be
 * compared to the exact second. The first fixture covers dates, digests, cache paths and stored
 * values. The second follows statistics rows through claim, upload and settlement, reading the
 * row's flag to see who holds it. Some of its tests claim a row by hand, which lets them act while
 * an upload counts as in flight.
 */
#include "Notivo/InApp/OLPADTool.h"

#include <gtest/gtest.h>

#include "Notivo/InApp/OLPDownloadManager.h"
#include "Notivo/testing/MessageServiceTest.h"
#include "platform/foundation/Files.h"

namespace notivo {
namespace {

// The virtual clock starts at 2026-01-01 00:00:00 UTC.
constexpr const char* kStart = "2026-01-01 08:00:00";

class InAppToolTest : public olcommon::testing::LibraryTest {};

TEST_F(InAppToolTest, DatesAreWrittenAtGMTPlusEightWhateverTheDevicesZone) {
  device::Description description = device_->description();
  // With this zone in use, the start would read 2025-12-31 19:00:00 instead.
  description.timeZoneSecondsFromGMT = -5 * 3600;
  device_->setDescription(description);
  EXPECT_EQ(OLPADTool::getNowDateStr(), kStart);
  // One day, one hour, one minute and 1.5 seconds on from 08:00:00. The date text drops the half
  // second and the interval text keeps it.
  device_->dispatch().runFor(86400 + 3661.5);
  EXPECT_EQ(OLPADTool::getNowDateStr(), "2026-01-02 09:01:01");
  EXPECT_EQ(OLPADTool::getTimeIntervalStr(), "1767315661.500000");
}

TEST_F(InAppToolTest, DateComparisons) {
  struct Case {
    nlohmann::json date;
    std::string compared;
    std::int64_t days;
  };
  // Now is kStart for every row. 2025-12-31 08:00:01 is 86399 seconds ago and so 0 whole days; one
  // second earlier makes a full day. A bad date gives 0 days too, so only the empty word tells it
  // from today.
  const std::vector<Case> cases = {
      {kStart, "same", 0},
      {"2026-01-01 07:59:59", "future", 0},
      {"2026-01-01 08:00:01", "past", 0},
      {"2025-12-31 08:00:00", "future", 1},
      {"2025-12-31 08:00:01", "future", 0},
      {"2025-12-01 08:00:00", "future", 31},
      // Texts that are no dates.
      {"2026-02-30 08:00:00", "", 0},
      {"2026-01-01 24:00:00", "", 0},
      {"2026-01-01T08:00:00", "", 0},
      {"2026-1-1 8:00:00", "", 0},
      {"", "", 0},
      {"'; drop table x", "", 0},
      {20260101, "", 0},
      {nullptr, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.dump());
    EXPECT_EQ(OLPADTool::compareWithAnotherDay(c.date), c.compared);
    EXPECT_EQ(OLPADTool::differenceWithAnotherDay(c.date), c.days);
  }
}

TEST_F(InAppToolTest, AMessageIsValidStrictlyInsideItsWindow) {
  struct Case {
    nlohmann::json start, expire;
    bool valid;
  };
  // The first window holds just the current second. Every other row spoils one side and leaves the
  // other good, so neither half of the check can hide behind the other.
  const std::vector<Case> cases = {
      {"2026-01-01 07:59:59", "2026-01-01 08:00:01", true},
      {kStart, "2026-01-01 08:00:01", false},  // on the start second itself
      {"2026-01-01 07:59:59", kStart, false},
      {"garbage", "2030-01-01 00:00:00", false},
      {"2020-01-01 00:00:00", "never", false},
      {nullptr, "2030-01-01 00:00:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.dump() + " .. " + c.expire.dump());
    EXPECT_EQ(OLPADTool::isValidWithStartTime(c.start, c.expire), c.valid);
  }
}

TEST_F(InAppToolTest, DigestsAndCachePaths) {
  EXPECT_EQ(OLPADTool::md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(OLPADTool::md5String(""), std::nullopt);
  // The two MD5 helpers differ in the case of their digits and on empty text, where this one gives
  // the digest of no bytes; their names are not interchangeable where file names are
  // case-sensitive.
  EXPECT_EQ(OLPDownloadManager::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(OLPDownloadManager::md5(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(OLPADTool::cacheImagePathWithType("LaunchAD"), device_->libraryPath() / "OLPLaunchMessageCache");
  EXPECT_EQ(OLPADTool::cacheImagePathWithType("Card"), device_->libraryPath() / "OLPCardMessageCache");

  const std::filesystem::path cards = OLPADTool::cacheImagePathWithType("Card");
  ASSERT_TRUE(foundation::createDirectory(cards));
  // Named by the digest of "abc", the name the removal must work out from the URL.
  ASSERT_TRUE(foundation::writeFile(cards / "900150983cd24fb0d6963f7d28e17f72", "png"));
  OLPADTool::removeCacheImageWithURL("abc", "Card");
  EXPECT_FALSE(foundation::fileExists(cards / "900150983cd24fb0d6963f7d28e17f72"));
  OLPADTool::removeCacheImageWithType(std::nullopt);
  // Asks about the directory itself: no type must leave it, and the type "Card" below removes it
  // whole.
  EXPECT_TRUE(foundation::fileExists(cards));
  OLPADTool::removeCacheImageWithType("Card");
  EXPECT_FALSE(foundation::fileExists(cards));
}

TEST_F(InAppToolTest, PropertyListsAndDefaults) {
  EXPECT_EQ(OLPADTool::readPlistFile("p.plist"), nlohmann::json::object());
  ASSERT_TRUE(OLPADTool::writePlistFile("p.plist", {{"a", 1}}));
  EXPECT_EQ(OLPADTool::readPlistFile("p.plist"), (nlohmann::json{{"a", 1}}));
  // A damaged file must read like a missing one, as an empty dictionary.
  ASSERT_TRUE(foundation::writeFile(device_->documentsPath() / "p.plist", "not a list"));
  EXPECT_EQ(OLPADTool::readPlistFile("p.plist"), nlohmann::json::object());
  OLPADTool::removePlistFile("p.plist");
  EXPECT_FALSE(foundation::fileExists(device_->documentsPath() / "p.plist"));

  EXPECT_EQ(OLPADTool::readUserdefaultsIntegerByKey("n"), 0);
  OLPADTool::writeUserdefaultsIntegerByKey("n", 7);
  // Written by the integer call and read by the general one, so both must work on the same store.
  EXPECT_EQ(OLPADTool::readUserdefaultsByKey("n"), 7);
  OLPADTool::removeUserdefaultsByKey("n");
  EXPECT_EQ(OLPADTool::readUserdefaultsByKey("n"), std::nullopt);
}

class CachedStatisticsTest : public testing::MessageServiceTest {
 protected:
  static std::string flagOf(const std::string& msgId) {
    const OLPRow row = OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPStatisticsTable, msgId);
    // Column 9 comes after the nine columns used for sending: "1" while an upload holds the row,
    // "0" when it is free. A missing row gets its own text, so a deleted row is not mistaken for a
    // free one.
    return row.empty() ? "no row" : row.at(9);
  }
};

TEST_F(CachedStatisticsTest, ParametersCarryTheCountsAsTheServiceTakesThem) {
  OLPMessageStore::countStatistics("m", 3, OLPStatisticsColumn::num_display, 2);
  OLPMessageStore::countStatistics("m", 3, OLPStatisticsColumn::num_duration, 4200);
  // A count below 0 goes out as 0, just like the counters never touched. The display count stays
  // the column's text "2", while the duration becomes the number 4200.
  OLPMessageStore::countStatistics("m", 3, OLPStatisticsColumn::num_custom, -1);
  EXPECT_EQ(OLPADTool::dealWithCacheStatisticsWithMsgid("m"),
            (nlohmann::json{{kOLPStatisticsMsgIDKey, "m"},
                            {kOLPStatisticsMsgTypeKey, "3"},
                            {kOLPStatisticsDisplayTimesKey, "2"},
                            {kOLPStatisticsFullClickTimesKey, 0},
                            {kOLPStatisticsTopClickTimesKey, 0},
                            {kOLPStatisticsBottomClickTimesKey, 0},
                            {kOLPStatisticsSkipClickTimesKey, 0},
                            {kOLPStatisticsDisPlayDurationKey, 4200},
                            {kOLPStatisticsCustomClickTimesKey, 0}}));
  EXPECT_EQ(flagOf("m"), "1");
  // A second claim before the first is settled gets nothing, which keeps the same counts from
  // being sent twice.
  EXPECT_EQ(OLPADTool::dealWithCacheStatisticsWithMsgid("m"), std::nullopt);  // in flight
}

TEST_F(CachedStatisticsTest, AnUploadPassSendsCountedRowsAndKeepsThoseNotAnsweredOk) {
  // Uploads of one pass run side by side: each pass here has one row to send.
  OLPMessageStore::countStatistics("sent", 2, OLPStatisticsColumn::num_display);
  // A row without counts must be neither sent nor left claimed; its flag is still "0" after the
  // pass.
  OLPMessageStore::createStatistics("empty", 2);
  collector_.answerNext(json(R"({"success":"ok"})"));
  OLPADTool::postCacheStatistics();
  drain();
  ASSERT_EQ(paths(), std::vector<std::string>{"/admsg/v2/stats"});
  EXPECT_EQ(body(0)["msg_id"], "sent");
  // The posted body uses the column's name, not the parameter key, so the keys are translated on
  // the way out. The value is still the text "1".
  EXPECT_EQ(body(0)["num_display"], "1");
  EXPECT_EQ(body(0)["device_token"], hex('a'));
  EXPECT_TRUE(body(0).contains("header"));
  EXPECT_EQ(flagOf("sent"), "no row");
  EXPECT_EQ(flagOf("empty"), "0");

  OLPMessageStore::countStatistics("refused", 5, OLPStatisticsColumn::num_custom);
  collector_.answerNext(json(R"({"success":"fail"})"));
  OLPADTool::postCacheStatistics();
  drain();
  ASSERT_EQ(collector_.requests().size(), 2u);
  EXPECT_EQ(body(1)["msg_id"], "refused");
  // Custom taps go as a number, unlike the display count above.
  EXPECT_EQ(body(1)["num_custom"], 1);
  // The refused row is free again with its count untouched, which is what lets the third pass send
  // it.
  EXPECT_EQ(flagOf("refused"), "0");
  EXPECT_EQ(pushLines("push_innermessage_error1"), 1u);

  // The refused row goes again with the next pass; the empty one still counts nothing.
  collector_.answerNext(json(R"({"success":"ok"})"));
  OLPADTool::postCacheStatistics();
  drain();
  ASSERT_EQ(collector_.requests().size(), 3u);
  EXPECT_EQ(body(2)["msg_id"], "refused");
  EXPECT_EQ(flagOf("refused"), "no row");
}

TEST_F(CachedStatisticsTest, CountsMadeWhileTheirUploadIsInFlightGoWithTheNext) {
  OLPMessageStore::countStatistics("m", 2, OLPStatisticsColumn::num_display);
  // Claimed by hand instead of through a pass, so that more can be counted before the answer is
  // settled.
  const std::optional<nlohmann::json> sent = OLPADTool::dealWithCacheStatisticsWithMsgid("m");
  ASSERT_TRUE(sent);
  OLPMessageStore::countStatistics("m", 2, OLPStatisticsColumn::num_display);
  OLPMessageStore::countStatistics("m", 2, OLPStatisticsColumn::num_close);
  // Two displays less the one sent leave 1, and the close counted meanwhile was sent as 0, so it
  // stays. The row is therefore kept and freed, not deleted.
  OLPADTool::settleStatisticsUpload("m", sent, nlohmann::json{{"success", "ok"}}, std::nullopt);
  EXPECT_EQ(flagOf("m"), "0");

  collector_.answerNext(json(R"({"success":"ok"})"));
  OLPADTool::postCacheStatistics();
  drain();
  // A single request carries both leftovers; after its "ok" nothing remains and the row goes.
  ASSERT_EQ(collector_.requests().size(), 1u);
  EXPECT_EQ(body(0)["num_display"], "1");
  EXPECT_EQ(body(0)["num_close"], "1");
  EXPECT_EQ(flagOf("m"), "no row");

  // An answer to a send that claimed nothing leaves a row another upload holds.
  OLPMessageStore::countStatistics("held", 2, OLPStatisticsColumn::num_close);
  ASSERT_TRUE(OLPADTool::dealWithCacheStatisticsWithMsgid("held"));
  // Without sent parameters the settlement returns at once even for an "ok", so it cannot free or
  // reduce a row that another upload has claimed.
  OLPADTool::settleStatisticsUpload("held", std::nullopt, nlohmann::json{{"success", "ok"}}, std::nullopt);
  EXPECT_EQ(flagOf("held"), "1");
}

TEST_F(CachedStatisticsTest, ARowWhoseUploadIsInFlightIsSkipped) {
  OLPMessageStore::countStatistics("m", 2, OLPStatisticsColumn::num_close);
  ASSERT_TRUE(OLPADTool::dealWithCacheStatisticsWithMsgid("m"));  // a display's own send, not answered yet
  // The pass finds the row with a count in it, but its claim comes back empty, so nothing is
  // posted and the first claim stands.
  OLPADTool::postCacheStatistics();
  drain();
  EXPECT_TRUE(collector_.requests().empty());
  EXPECT_EQ(flagOf("m"), "1");
}

}  // namespace
}  // namespace notivo
