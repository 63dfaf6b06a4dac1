/*
 * Exercises event filtering at two levels: filter objects built straight from a list text, then
 * the shared manager, driven by serving imprint values and asking whether an id is filtered. The
 * manager tests look at the places where a list leaves traces: the answer, the list file, the
 * cached digest and the log. A served list takes effect before the call returns, but a withdrawal
 * runs on a queue, so those tests drain before they look. Stored lists are verified when the
 * manager is made, so the loading test sets up disk, imprint and cache before its query.
 */
#include "OLAnalytics/OLComFilter/OLComFilterManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Metrova.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "platform/foundation/Files.h"

namespace olanalytics {
namespace {

using olcommon::OLConfigureCache;
using olcommon::OLUtils;
using ::testing::ElementsAre;

// Joins the names in a black list text, as two bytes of UTF-8. A white list needs no separator,
// since its members are words of a fixed four bytes.
const std::string kSeparator = "\xC4\x82";  // U+0102

// The four bytes a white list holds for a name, most significant first.
std::string memberBytes(const std::string& name) {
  // Made unsigned before the shifts so that no sign bit is drawn in. The number 0x01020304 gives
  // the bytes 01 02 03 04.
  const auto number = static_cast<std::uint32_t>(OLComBlackAndWhiteFilter::MD5ToIntWithString(name));
  return {static_cast<char>(number >> 24), static_cast<char>(number >> 16), static_cast<char>(number >> 8),
          static_cast<char>(number)};
}

std::string lowerMD5(const std::string& text) {
  std::string digest = OLUtils::md5(text);
  // tolower is undefined for a negative char, which a byte above 127 can be, hence the step
  // through unsigned char.
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return digest;
}

TEST(OLComBlackAndWhiteFilterTest, ListTextsAsServed) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t algorithm;
    std::vector<std::string> members, others;
    std::size_t count;
  };
  const std::string whiteTwo = OLUtils::encodeBase64(memberBytes("login") + memberBytes("share"));
  // Six bytes are one whole word and two left over, which are dropped; three bytes hold no word at
  // all. The junk characters go in after the fourth Base64 character, three decoded bytes in, so
  // they split the first member and must not shift the bytes that follow. The near misses of
  // "login" show that a black list name matches whole.
  const std::vector<Case> cases = {
      {"a black list of two names", "login" + kSeparator + "share", OLComBlackAndWhiteFilter::kBlackList,
       {"login", "share"}, {"logi", "login" + kSeparator, "", "other"}, 2},
      {"a white list of two MD5 words", whiteTwo, OLComBlackAndWhiteFilter::kWhiteList, {"login", "share"},
       {"other", ""}, 2},
      {"six bytes hold one member", OLUtils::encodeBase64(memberBytes("login") + "\x01\x02"),
       OLComBlackAndWhiteFilter::kWhiteList, {"login"}, {"share"}, 1},
      {"characters outside Base64 are skipped", "\n*" + whiteTwo.substr(0, 4) + " !" + whiteTwo.substr(4),
       OLComBlackAndWhiteFilter::kWhiteList, {"login", "share"}, {"other"}, 2},
      {"fewer than four bytes hold nothing", OLUtils::encodeBase64("\x01\x02\x03"), OLComBlackAndWhiteFilter::kWhiteList,
       {}, {"login"}, 0},
      {"no text", "", OLComBlackAndWhiteFilter::kBlackList, {}, {"login"}, 0},
      {"an unknown algorithm does nothing", "login", 7, {}, {"login"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OLComBlackAndWhiteFilter filter(c.text, c.algorithm);
    for (const std::string& member : c.members) EXPECT_TRUE(filter.isFilterValue(member)) << member;
    for (const std::string& other : c.others) EXPECT_FALSE(filter.isFilterValue(other)) << other;
    // The count catches what the queries miss, such as a leftover fragment kept as an extra
    // member.
    EXPECT_EQ(filter.memberCount(), c.count);
  }
  // A name added to a parsed list must survive being written out and parsed again, together with
  // the two already there.
  OLComBlackAndWhiteFilter white(whiteTwo, OLComBlackAndWhiteFilter::kWhiteList);
  white.addFilterValue("copy");
  const std::optional<std::string> text = white.toString();
  ASSERT_TRUE(text);
  OLComBlackAndWhiteFilter again(*text, OLComBlackAndWhiteFilter::kWhiteList);
  EXPECT_TRUE(again.isFilterValue("copy") && again.isFilterValue("login") && again.isFilterValue("share"));
  // A white list without members has no text at all, rather than an empty one.
  EXPECT_FALSE(OLComBlackAndWhiteFilter("", OLComBlackAndWhiteFilter::kWhiteList).toString());
}

class OLComFilterManagerTest : public testing::AnalyticsTest {
 protected:
  // The server's answer carrying these imprint values (nothing for an unset one).
  static void serve(const std::map<std::string, std::optional<std::string>>& values) {
    // A key left out of the answer keeps what it had, which lets a test change one list and leave
    // the other in force.
    olcommon::OLBuildPayload::updateImprint(olcommon::OLTImprint(olcommon::testing::imprintEntries(values), 1, ""));
  }
  static bool filtered(const std::string& id) { return OLComFilterManager::isFiterEventID(id); }
  static std::filesystem::path listFile(const std::string& name) {
    // Must name the directory sharedInstance keeps its lists in, or the file checks would miss
    // what the manager wrote.
    return olcommon::OLFileUtility::ostrelDirectory() / "filterConfig" / name;
  }
};

TEST_F(OLComFilterManagerTest, ServedListsFilterEventIdsUntilTheyAreWithdrawn) {
  EXPECT_FALSE(filtered("login")) << "no lists";
  EXPECT_TRUE(filtered("")) << "an empty id always is";

  const std::string black = "ad_click" + kSeparator + "debug";
  serve({{"ekv_bl", black}, {"ekv_bl_ver", lowerMD5(black)}});
  EXPECT_TRUE(filtered("ad_click"));
  EXPECT_TRUE(filtered("debug"));
  EXPECT_FALSE(filtered("login"));
  EXPECT_EQ(foundation::readFile(listFile("ekv_bl")), black);
  EXPECT_EQ(OLConfigureCache::objectWithKey("ekv_bl_ver"), lowerMD5(black));

  // "ad_click" is on both lists and "share" on neither, so the queries below tell the black list's
  // precedence from absence on the white list. This answer leaves out the black list's keys, and
  // that list stays in force.
  const std::string white = OLUtils::encodeBase64(memberBytes("login") + memberBytes("ad_click"));
  serve({{"ekv_wl", white}, {"ekv_wl_ver", lowerMD5(white)}});
  EXPECT_FALSE(filtered("login"));
  EXPECT_TRUE(filtered("share")) << "not on the white list";
  EXPECT_TRUE(filtered("ad_click")) << "the black list still wins";

  // An empty text is an arrival, not a withdrawal: the file stays, with nothing in it, and the
  // cached digest goes. If it counted as a list in force, every id would be missing from it and so
  // filtered.
  serve({{"ekv_wl", ""}});
  EXPECT_FALSE(filtered("share")) << "an empty white list filters nothing";
  EXPECT_EQ(foundation::readFile(listFile("ekv_wl")), "");
  EXPECT_FALSE(OLConfigureCache::objectWithKey("ekv_wl_ver"));

  // Unsetting the version key alone withdraws the list. Without the drain the checks could still
  // see the old one.
  serve({{"ekv_bl_ver", std::nullopt}});
  drain();
  EXPECT_FALSE(filtered("ad_click")) << "withdrawn";
  EXPECT_FALSE(foundation::fileExists(listFile("ekv_bl")));
  EXPECT_FALSE(OLConfigureCache::objectWithKey("ekv_bl_ver"));
}

TEST_F(OLComFilterManagerTest, ATypesFilterObjectIsAnsweredAndKeepsTheListItWasAnsweredWith) {
  const std::shared_ptr<OLComFilterManager> manager = OLComFilterManager::sharedInstance();
  // 3 is the white and black event bits together, a level and not a type, so it has no object even
  // when lists are served.
  for (std::uint64_t type : {1, 2, 4, 8, 3}) EXPECT_FALSE(manager->getOLComFilterWithFilterType(type)) << type;

  serve({{"ekv_bl", "ad_click"}, {"ekv_bl_ver", lowerMD5("ad_click")}});
  // Held across the next answer on purpose: the second list must give the type a new object and
  // leave this one its own text and members, since a reader on another thread may still be using
  // it.
  const std::shared_ptr<const OLComFilter> first =
      manager->getOLComFilterWithFilterType(OLComFilterManager::kBlackListEvent);
  ASSERT_TRUE(first);
  EXPECT_TRUE(dynamic_cast<const OLComBlackListEventFilter*>(first.get()));
  EXPECT_EQ(first->filterSource(), "ad_click");
  EXPECT_TRUE(first->isFilterValue("ad_click"));
  EXPECT_FALSE(manager->getOLComFilterWithFilterType(OLComFilterManager::kWhiteListEvent));

  serve({{"ekv_bl", "debug"}, {"ekv_bl_ver", lowerMD5("debug")}});
  EXPECT_EQ(manager->getOLComFilterWithFilterType(OLComFilterManager::kBlackListEvent)->filterSource(), "debug");
  EXPECT_EQ(first->filterSource(), "ad_click") << "an object answered never changes under its holder";
  EXPECT_TRUE(first->isFilterValue("ad_click"));

  serve({{"ekv_bl_ver", std::nullopt}});
  drain();
  EXPECT_FALSE(manager->getOLComFilterWithFilterType(OLComFilterManager::kBlackListEvent));
}

TEST_F(OLComFilterManagerTest, AStoredListIsLoadedAtStartOnlyWhenItsDigestsAgree) {
  struct Case {
    const char* name;
    std::string stored;
    std::optional<std::string> served, cached;
    bool loaded;
    std::optional<nlohmann::json> cachedAfter;
  };
  const std::string list = "ad_click" + kSeparator + "debug";
  // By verifyFilterValue's results the cases are 0, 1, 1, -2 and -1. The altered file fails
  // although the served and cached digests agree with each other. A failed check leaves "" in the
  // cache even where nothing was cached, while with nothing served the cached digest is gone
  // altogether.
  const std::vector<Case> cases = {
      {"both digests agree, in any case", list, OLUtils::md5(list), lowerMD5(list), true, lowerMD5(list)},
      {"the file was altered on disk", list + "x", lowerMD5(list), lowerMD5(list), false, ""},
      {"the server serves another version", list, lowerMD5("other"), lowerMD5(list), false, ""},
      {"nothing cached", list, lowerMD5(list), std::nullopt, false, ""},
      {"nothing served", list, std::nullopt, lowerMD5(list), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh start, because the manager checks its stored lists once, when it is
    // made.
    relaunch();
    foundation::createDirectory(listFile(""));
    ASSERT_TRUE(foundation::writeFileAtomically(listFile("ekv_bl"), c.stored));
    serve({{"ekv_bl_ver", c.served}});
    if (c.cached) {
      OLConfigureCache::setObject(*c.cached, "ekv_bl_ver");
    } else {
      OLConfigureCache::removeObjectForKey("ekv_bl_ver");
    }
    // Asked before the cache is read, because the check behind this answer is what rewrites the
    // cached digest.
    EXPECT_EQ(filtered("debug"), c.loaded);
    EXPECT_EQ(OLConfigureCache::objectWithKey("ekv_bl_ver"), c.cachedAfter);
  }
}

TEST_F(OLComFilterManagerTest, AFilteredEventIsRefusedBeforeItIsSent) {
  MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
  drain();
  serve({{"ekv_bl", "ad_click"}, {"ekv_bl_ver", lowerMD5("ad_click")}});
  Metrova::event("ad_click");
  Metrova::event("login");
  drain();
  // Both events took the same path, so the one held and the single warning show that just the
  // listed id was dropped.
  EXPECT_THAT(heldEventIds(), ElementsAre("login"));
  EXPECT_THAT(linesOf("analytics_event_warn1"), ::testing::SizeIs(1));
}

// A list file that cannot be read, written or removed leaves the list in memory as served, and
// says so.
TEST_F(OLComFilterManagerTest, AListFileThatCannotBeReadWrittenOrRemovedIsLogged) {
  // Puts a non-empty directory where the list file belongs. It can't be read as a file, replaced
  // by one or removed by a plain remove, so one obstacle fails all three operations.
  ASSERT_TRUE(foundation::createDirectory(listFile("ekv_bl") / "in the way"));
  const auto failures = [this](const char* format) {
    std::vector<std::string> files;
    // The first argument is the list's name, so expecting just "ekv_bl" also shows that the absent
    // white list file is not reported as a failure.
    for (const auto& line : logManager_.linesWithFormat(format)) files.push_back(line.arguments.at(0));
    return files;
  };
  EXPECT_FALSE(filtered("ad_click"));
  EXPECT_THAT(failures("The event list file %@ could not be read: %@"), ElementsAre("ekv_bl"));
  serve({{"ekv_bl", "ad_click"}, {"ekv_bl_ver", lowerMD5("ad_click")}});
  EXPECT_TRUE(filtered("ad_click"));
  EXPECT_THAT(failures("The event list file %@ could not be written: %@"), ElementsAre("ekv_bl"));
  serve({{"ekv_bl_ver", std::nullopt}});
  drain();
  EXPECT_FALSE(filtered("ad_click"));
  EXPECT_THAT(failures("The event list file %@ could not be removed: %@"), ElementsAre("ekv_bl"));
}

}  // namespace
}  // namespace olanalytics
