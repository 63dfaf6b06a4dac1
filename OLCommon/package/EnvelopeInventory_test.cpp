/*
 * Checks the inventory's text against real files on the fixture's device. One test fills each kind
 * of place, through the builder or by hand, and compares order, paths and line counts. The other
 * puts a FIFO where the upload cache or its side file belongs and expects an immediate answer.
 */
#include "OLCommon/package/EnvelopeInventory.h"

#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLUcDB.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "platform/foundation/Files.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The newline that ends the report adds no empty last element, since getline stops at the end of
// the text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

class EnvelopeInventoryTest : public testing::EnvelopeLayerTest {};

TEST_F(EnvelopeInventoryTest, EveryPlaceIsListedWithWhatItsNamesSayThenTheCachedRows) {
  activate();
  // Set up before the second build below, which names this subfolder.
  OLEnvelopeBuild::setEnvelopeSubFolder("sessionstart", 100);
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"n", 1}});
  builder().buildEnvelopeWithExtHeader({{"st", "1"}, {"sdk_version", "7.2.5"}, {"app_version", "2.1"}}, {{"n", 2}},
                                       "sessionstart");
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"n", 3}}, "olpx_push_logs", "p", "3.3.1");
  const std::filesystem::path endpoint = OLFileUtility::statelessDirWithEncodeURL("b2xweA==");
  // Written by hand with a fixed time, so that the whole line, with the converted date, can be
  // compared. The content is 15 bytes long and does not open as an envelope.
  ASSERT_TRUE(foundation::writeFile(endpoint / "p==3.3.1&=2.1_1700000000123_envelope.log", "not an envelope"));
  // A single row, which also checks the singular "1 row".
  ASSERT_TRUE(OLUcDB::sharedInstance().insertToTable("__ct", "{}", "{}", "a", "", "7.2.5"));

  // The first envelope's name must carry this very millisecond, so the clock has to stand still
  // between that build and this call.
  const std::string ms = std::to_string(OLUtils::UTCIntervalMS());
  EXPECT_THAT(lines(envelopeInventory(*device_, false)),
              ElementsAre(StartsWith("Sandbox/Library/.ostrel/a==7.2.5&=2.1_" + ms + "_envelope.log  "),
                          StartsWith("Sandbox/Library/.ostrel/sessionstart/ta==7.2.5&&2.1_"),
                          StartsWith("Sandbox/Library/.ostrel/olstateless/b2xweF9wdXNoX2xvZ3M=_p==3.3.1&=2.1_"),
                          "Sandbox/Library/.ostrel/stateless/b2xweA==/p==3.3.1&=2.1_1700000000123_envelope.log  15 bytes  "
                          "type p  version 3.3.1  time 2023-11-14 22:13:20.123 UTC",
                          "uc.db: 1 row"));
  const std::string shown = envelopeInventory(*device_, true);
  // An envelope takes its file line and five decoded lines, the damaged file its line and one
  // message, and the cache one line: 18 + 2 + 1 = 21.
  EXPECT_EQ(lines(shown).size(), 3u * 6 + 2 + 1) << "six lines per envelope, two for the damaged file";
  EXPECT_NE(shown.find("  {\"header\":"), std::string::npos);
  EXPECT_NE(shown.find("  not an envelope: "), std::string::npos);
}

// A FIFO would hold SQLite's open for ever: the report says at once that the store or a file beside
// it is no regular file, and changes nothing.
TEST_F(EnvelopeInventoryTest, AnUploadCacheThatIsNoRegularFileIsReportedAtOnce) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  // The insert creates the database file; closing it lets go of the file before a FIFO takes its
  // place.
  ASSERT_TRUE(OLUcDB::sharedInstance().insertToTable("__ct", "{}", "{}", "a", "", "7.2.5"));
  OLUcDB::sharedInstance().closeDB();
  // The side file comes first, while the database itself is still a regular file. It is removed
  // again before the second round, so the expected message names just the one at fault.
  for (const char* suffix : {"-wal", ""}) {
    SCOPED_TRACE(suffix);
    const std::string fifo = file.string() + suffix;
    // mkfifo fails on a path that exists.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THAT(lines(envelopeInventory(*device_, false)),
                ElementsAre("(no envelope files)", "uc.db: unreadable (uc.db" + std::string(suffix) + " is not a regular file)"));
    // The report must leave the odd file as it found it.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    std::filesystem::remove(fifo);
  }
}

}  // namespace
}  // namespace olcommon
