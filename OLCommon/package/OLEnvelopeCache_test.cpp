// Envelopes kept in the upload cache before activation and rebuilt from it afterwards.

#include <cerrno>
#include <cstring>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLUcDB.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/StoreDamage.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "OLCommon/package/testing/EnvelopeProbe.h"
#include "platform/foundation/testing/FaultInjectingFileSystem.h"

namespace olcommon {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::probeEnvelopeFile;

// Fixture for both halves of the cache: bodies built before activation become rows, and a replay
// turns the rows into files. The bodies carry a number "n", so a list of these numbers shows which
// rows came back and in what order.
class OLEnvelopeCacheTest : public testing::EnvelopeLayerTest {
 protected:
  // Builds the cached rows into envelopes, as the dispatcher does after activation.
  void replay() {
    // One event starts the chain and each removed row asks for the next, so draining the queue
    // waits for the whole replay and not just for one row.
    OLWorkDispatch::sendEvent({}, kEventCacheReplay, nullptr);
    drain();
  }
  static std::vector<nlohmann::json> bodiesOf(const std::vector<std::filesystem::path>& files) {
    std::vector<nlohmann::json> bodies;
    for (const auto& file : files) bodies.push_back(probeEnvelopeFile(file).body["n"]);
    return bodies;
  }
  static std::optional<OLUcDB::CachedRow> oldestRow() { return OLUcDB::sharedInstance().loadEtTable(OLUcDB::kCacheTable); }
};

TEST_F(OLEnvelopeCacheTest, BeforeActivationABodyWaitsAsARowAndNoFileIsWritten) {
  const nlohmann::json result = builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"n", 1}});
  // The caller already sees the header inside the body, while the row keeps the content alone.
  EXPECT_EQ(result, (nlohmann::json{{"header", {{"app_version", "2.1"}}}, {"n", 1}}));
  EXPECT_THAT(mainFiles(), IsEmpty());
  EXPECT_EQ(builder().cacheRowCount(), 1);
  std::optional<OLUcDB::CachedRow> row = oldestRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->context, R"({"n":1})");
  EXPECT_EQ(row->type, "a");
  EXPECT_EQ(row->version, "7.2.5");
}

TEST_F(OLEnvelopeCacheTest, RowsOutliveARelaunchAndComeBackAsEnvelopesInOrder) {
  for (int n = 1; n <= 3; ++n) {
    builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"n", n}});
    advanceClock();
  }
  relaunchLibrary();
  advanceClock(10);  // the new launch's clock starts where the test device's always does
  activate();
  // The device is activated by now, but rows are still waiting. The new body joins them as the
  // fourth row instead of overtaking them with a file of its own.
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"n", 4}});
  // Each replayed row asks the work queue for the next, so the replay may already have gone on.
  EXPECT_THAT(bodiesOf(mainFiles()), AnyOf(ElementsAre(1), ElementsAre(1, 2), ElementsAre(1, 2, 3), ElementsAre(1, 2, 3, 4)))
      << "a new body waits behind the older rows, the oldest is sent first";
  replay();
  EXPECT_EQ(builder().cacheRowCount(), 0);
  EXPECT_THAT(bodiesOf(mainFiles()), ElementsAre(1, 2, 3, 4));
}

TEST_F(OLEnvelopeCacheTest, ARowThatCannotBeStoredIsReportedAsAFailure) {
  builder().cacheRowCount();  // opens the store with its key
  // The store is already open, so the unusable key is met by the insert and not by the opening.
  // The caller learns of it through exception 101, and no half-made row remains.
  OLConfigureCache::setObject("short", "olDBKey");
  const nlohmann::json result = builder().buildEnvelopeWithExtHeader({}, {{"n", 1}});
  EXPECT_EQ(result.value("exception", 0), 101);
  EXPECT_EQ(builder().cacheRowCount(), 0);
}

TEST_F(OLEnvelopeCacheTest, ARowWhoseFileCannotBeWrittenStaysForTheNextReplay) {
  builder().buildEnvelopeWithExtHeader({}, {{"n", 1}});
  builder().buildEnvelopeWithExtHeader({}, {{"n", 2}});
  activate();
  {
    // The fault lasts until the closing brace, so the later replay() works on a healthy disk
    // again.
    foundation::testing::FaultInjectingFileSystem full(foundation::testing::FaultInjectingFileSystem::Fault::stop, 1);
    // Called directly to try the first row once. A disk failure sends no event for the next row,
    // so a single error line proves that the second row was not attempted.
    builder().loadCacheData();
    drain();
  }
  EXPECT_THAT(mainFiles(), IsEmpty());
  EXPECT_EQ(builder().cacheRowCount(), 2) << "the replay stopped at the first row and kept it";
  ASSERT_THAT(linesOf("common_envelope_error5"), SizeIs(1));
  EXPECT_THAT(linesOf("common_envelope_error5")[0][0].get<std::string>(), ::testing::EndsWith("_envelope.log: " + std::string(std::strerror(EIO))));
  replay();
  EXPECT_THAT(bodiesOf(mainFiles()), ElementsAre(1, 2));
  EXPECT_EQ(builder().cacheRowCount(), 0);
}

// A row whose type or version puts a "/", a NUL or too many bytes into its file's name can never be
// written: it is damage, removed with the line, and the rows after it come back in the same replay.
// Nothing is written outside the library's folder.
TEST_F(OLEnvelopeCacheTest, ARowWhoseOwnTextMakesNoFileNameIsRemovedAndTheRowsAfterItComeBack) {
  // One kind of damage: the column of the oldest row to overwrite, and the text put there.
  struct Case {
    const char* name;
    const char* column;
    std::string value;
  };
  // The NUL needs the explicit length of 3, as the text would otherwise end after "a". The 300
  // bytes are too long for a single file name.
  const Case cases[] = {
      {"a type with a folder", "__t", "zz/zz"},
      {"a type of 300 bytes", "__t", std::string(300, 'z')},
      {"a type that climbs out of the folder", "__t", "../../x"},
      {"a type with a NUL", "__t", std::string("a\0b", 3)},
      {"a version with a folder", "__y", "7.2/5"},
  };
  // The files the replay adds to the library's folder and to the two above it: the envelopes alone.
  const std::filesystem::path folders[] = {OLFileUtility::ostrelDirectory(), OLFileUtility::ostrelDirectory().parent_path(),
                                           OLFileUtility::ostrelDirectory().parent_path().parent_path()};
  const auto entries = [&] {
    std::set<std::filesystem::path> found;
    for (const std::filesystem::path& folder : folders) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Directories are left out, so only stray files can make the comparison fail.
        if (!entry.is_directory()) found.insert(entry.path());
      }
    }
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes back the activation of the previous case; otherwise the three builds would write files
    // instead of rows.
    OLConfigureCache::setObject("NO", "olZeroKey");
    for (int n = 1; n <= 3; ++n) {
      builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"n", n}});
      advanceClock();
    }
    // A column name cannot be bound as a parameter, hence one statement for each column. Only the
    // row with the smallest id, the body with "n" 1, is changed.
    const auto damaged = c.column == std::string_view("__t")
                             ? OLUcDB::sharedInstance().runSql("UPDATE __ct SET __t = ? WHERE id = (SELECT min(id) FROM __ct)", {c.value})
                             : OLUcDB::sharedInstance().runSql("UPDATE __ct SET __y = ? WHERE id = (SELECT min(id) FROM __ct)", {c.value});
    ASSERT_TRUE(damaged);
    // Lines of earlier cases stay in the log, so each case checks for exactly one more than
    // before.
    const std::size_t linesBefore = linesOf(internal::kDamagedRowsLine).size();
    std::set<std::filesystem::path> before = entries();
    activate();
    replay();
    // The damaged first row must not block the others: 2 and 3 come back in the same replay, and
    // the table ends up empty.
    EXPECT_THAT(bodiesOf(mainFiles()), ElementsAre(2, 3));
    EXPECT_EQ(builder().cacheRowCount(), 0);
    const auto lines = linesOf(internal::kDamagedRowsLine);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back()[1], "__ct");
    EXPECT_EQ(lines.back()[2], "uc.db");
    // The two good envelopes are added to the earlier listing, so any further file in the three
    // folders breaks the equality.
    for (const std::filesystem::path& file : mainFiles()) before.insert(file);
    EXPECT_EQ(entries(), before);
    for (const std::filesystem::path& file : mainFiles()) std::filesystem::remove(file);
  }
}

TEST_F(OLEnvelopeCacheTest, ARowThatFailsOtherwiseOrDoesNotDecryptIsDroppedAndTheNextGoesOn) {
  // Noise hardly compresses, so this envelope passes the limit of 204800 bytes and its row is
  // dropped without being counted as a failed write.
  builder().buildEnvelopeWithExtHeader({}, {{"n", 1}, {"d", testing::noise(300000)}});
  builder().buildEnvelopeWithExtHeader({}, {{"n", 2}});
  OLConfigureCache::setObject("another-device-value", "olDBKey");  // rows from now on use another key
  builder().buildEnvelopeWithExtHeader({}, {{"n", 3}});
  // The first key is put back before the replay. Rows 1 and 2 can be read with it, but row 3 was
  // stored under the other key and cannot, so only 2 comes back.
  OLConfigureCache::setObject(OLUtils::openUDIDString(), "olDBKey");
  activate();
  replay();
  EXPECT_THAT(bodiesOf(mainFiles()), ElementsAre(2));
  EXPECT_EQ(builder().cacheRowCount(), 0);
  EXPECT_THAT(logManager_.linesWithFormat("common_envelope_error6"), SizeIs(1)) << "the first was too large";
}

TEST_F(OLEnvelopeCacheTest, RowTypesFollowTheHeader) {
  struct Case {
    nlohmann::json header;
    std::string type;
    std::string rowType;
    bool appVersionAdded;
  };
  const Case cases[] = {
      {{{"st", "1"}}, "a", "ta", true},
      {{{"st", 1}}, "a", "a", true},
      {{{"st", "1"}, {"app_version", "9"}}, "sessionstart", "ta", false},
      {{{"x", 1}}, "p", "p", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.dump());
    const nlohmann::json result = builder().insertToCacheTable(c.header, {{"n", 1}}, c.type, std::nullopt, "7.2.5");
    EXPECT_EQ(result["header"].contains("app_version"), c.appVersionAdded || c.header.contains("app_version"));
    std::optional<OLUcDB::CachedRow> row = oldestRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->type, c.rowType);
    // Emptied after each case, because oldestRow() would otherwise keep returning the row of the
    // first one.
    OLUcDB::sharedInstance().clearDataInTable(OLUcDB::kCacheTable, "");
  }
  builder().insertToCacheTable({}, {{"n", 1}}, "i", std::nullopt, "7.2.5");
  EXPECT_EQ(builder().cacheRowCount(), 0) << "device information is never kept";
}

TEST_F(OLEnvelopeCacheTest, SessionStartRowsReturnToTheirRegisteredSubfolder) {
  // Without this registration the row would be built from its type alone and would land outside
  // the "sessionstart" folder.
  OLEnvelopeBuild::setEnvelopeSubFolder("sessionstart", 100);
  const nlohmann::json session = {{"st", "1"}, {"sdk_version", "7.2.5"}, {"app_version", "2.1"}};
  builder().buildEnvelopeWithExtHeader(session, {{"n", 1}}, "sessionstart");
  // The path holds a slash and a quote: both must survive the trip through the database, and
  // Base64 keeps them out of the file name as they stand.
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"n", 2}}, "/path/it's", "p", "3.3.1");
  activate();
  replay();
  std::vector<std::filesystem::path> sessionFiles = filesIn("sessionstart");
  ASSERT_THAT(sessionFiles, SizeIs(1));
  // The stored type "ta" leads back to the folder, and the name is the one a session start gets
  // when built directly.
  EXPECT_TRUE(sessionFiles[0].filename().string().starts_with("ta==7.2.5&&2.1_"));
  std::vector<std::filesystem::path> statelessFiles = filesIn("olstateless");
  ASSERT_THAT(statelessFiles, SizeIs(1));
  EXPECT_TRUE(statelessFiles[0].filename().string().starts_with(OLUtils::encodeBase64("/path/it's") + "_p==3.3.1&=2.1_"));
}

}  // namespace
}  // namespace olcommon
