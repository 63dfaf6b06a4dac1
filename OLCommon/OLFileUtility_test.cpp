/*
 * Runs OLFileUtility against real files below the test device's library folder. The fixture asks
 * for the hidden folder before each test, so test bodies can write into it straight away. Paths
 * come from the name-building functions, saveData puts files there without replacing what exists,
 * and the listing functions are then checked for which files they return and in which order.
 * Failures are produced by a fault-injecting file system around a single change, and are judged by
 * the return value and the number of log lines added.
 */
#include "OLCommon/OLFileUtility.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FaultInjectingFileSystem.h"

namespace olcommon {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using foundation::testing::FaultInjectingFileSystem;

std::int64_t birthSecond(const fs::path& path) {
  // Zeroed because the result of statx is not checked: after a failed call the mask is still 0 and
  // the function returns 0.
  struct statx status {};
  ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &status);
  // The kernel sets the birth-time bit only where the file system records one. Elsewhere the
  // modification time stands in, which is equivalent here because the test files are written once
  // and then left alone.
  return (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime.tv_sec : status.stx_mtime.tv_sec;
}

class OLFileUtilityTest : public testing::LibraryTest {
 protected:
  // Called for its effect, not its result: tests write below hidden() without making the folder
  // themselves.
  OLFileUtilityTest() { OLFileUtility::ostrelDirectory(); }

  // Built from the device's path instead of asking OLFileUtility, so the path expectations do not
  // compare the class with itself.
  fs::path hidden() const { return device_->libraryPath() / ".ostrel"; }
};

TEST_F(OLFileUtilityTest, TheLibraryKeepsItsFilesInAHiddenLibraryFolder) {
  EXPECT_EQ(OLFileUtility::cacheParentDir(), device_->libraryPath());
  EXPECT_EQ(OLFileUtility::ostrelDirectory(), hidden());
  EXPECT_TRUE(fs::is_directory(hidden()));
  EXPECT_EQ(OLFileUtility::ucDBFilePath(), hidden() / "uc.db");
  EXPECT_EQ(OLFileUtility::uaDBFilePath(), hidden() / "ua.db");
  EXPECT_EQ(OLFileUtility::sqliteDBFilePath(), hidden() / "cache.db");
  EXPECT_EQ(OLFileUtility::generateEnvelopeNamePrefix("a==1", 42), hidden() / "a==1_42_envelope.log");
  EXPECT_EQ(OLFileUtility::generateEnvelopeNamePrefixWithSubFolder("ta", 3, "sessionstart"),
            hidden() / "sessionstart" / "ta_3_envelope.log");
  EXPECT_TRUE(fs::is_directory(hidden() / "sessionstart"));
  // An empty subfolder name gives no path at all, instead of falling back to the hidden folder
  // itself.
  EXPECT_FALSE(OLFileUtility::generateEnvelopeNamePrefixWithSubFolder("ta", 3, ""));
  // The file name begins with the Base64 text of the path: "/v1" gives L3Yx, "/pu" gives L3B1, and
  // the remaining "sh" gives c2g plus one padding sign. The slashes of the path therefore create
  // no further folders.
  EXPECT_EQ(OLFileUtility::generateEnvelopeNamePrefixWithPathURL("s", 9, "/v1/push"),
            hidden() / "olstateless" / "L3YxL3B1c2g=_s_9_envelope.log");
}

TEST_F(OLFileUtilityTest, SavingNeverReplacesAFileEvenWhenWritersRace) {
  const fs::path path = OLFileUtility::generateEnvelopeNamePrefix("a", 1);
  ASSERT_TRUE(OLFileUtility::saveData("first", path));
  EXPECT_FALSE(OLFileUtility::saveData("second", path));
  EXPECT_EQ(foundation::readFile(path), "first");

  const fs::path raced = OLFileUtility::generateEnvelopeNamePrefix("a", 2);
  std::atomic<int> saved = 0;
  std::vector<std::thread> writers;
  for (int i = 0; i < 6; ++i) {
    // The index is captured by value because the loop changes it while the threads run. Each
    // success adds 1 to the counter, each refusal 0.
    writers.emplace_back([&, i] { saved += OLFileUtility::saveData(std::string(10000, static_cast<char>('a' + i)), raced).ok(); });
  }
  // All writers must be finished before the counter and the folder are read, and before the locals
  // they refer to go away.
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(saved, 1);
  // The list must match completely, so a temporary file left behind by a losing writer would fail
  // here too.
  EXPECT_THAT(OLFileUtility::itemsInAbsDir(hidden()), ElementsAre(path, raced));
  EXPECT_TRUE(OLFileUtility::removeFile(raced));
  EXPECT_FALSE(OLFileUtility::removeFile(raced));
}

TEST_F(OLFileUtilityTest, OnlyEnvelopeFilesAreListed) {
  // The first two names qualify. "uc.db" lacks the envelope ending, and the last has the ending
  // but starts with a dot.
  for (const char* name : {"a_2_envelope.log", "i==1_1_envelope.log", "uc.db", ".hidden_envelope.log"}) {
    ASSERT_TRUE(OLFileUtility::saveData("x", hidden() / name));
  }
  // A folder with a fitting name shows that the name alone is not enough to be listed.
  ASSERT_TRUE(OLFileUtility::makeAbsDir(hidden() / "folder_envelope.log"));
  EXPECT_THAT(OLFileUtility::envelopeFiles(),
              ElementsAre(hidden() / "a_2_envelope.log", hidden() / "i==1_1_envelope.log"));
  ASSERT_TRUE(OLFileUtility::saveData("x", *OLFileUtility::generateEnvelopeNamePrefixWithSubFolder("ta", 5, "sessionstart")));
  EXPECT_THAT(OLFileUtility::envelopeFilesWithSubFolder("sessionstart"), ElementsAre(hidden() / "sessionstart" / "ta_5_envelope.log"));
  EXPECT_THAT(OLFileUtility::envelopeFilesWithSubFolder(""), IsEmpty());
  EXPECT_THAT(OLFileUtility::itemsInDir(fs::path(), ""), IsEmpty());
}

TEST_F(OLFileUtilityTest, FilesMadeInOneSecondSortByName) {
  std::vector<fs::path> files;
  // Made again in the rare case that the second changed while they were made.
  for (int attempt = 0; attempt < 3; ++attempt) {
    files.clear();
    for (const char* name : {"c", "a", "b"}) {
      // The attempt number keeps names unique, since saveData refuses an existing file: a second
      // round makes c1, a1 and b1.
      files.push_back(hidden() / (std::string(name) + std::to_string(attempt)));
      ASSERT_TRUE(OLFileUtility::saveData("x", files.back()));
    }
    // Comparing the first and last file is enough, because the middle one was made between them.
    if (birthSecond(files.front()) == birthSecond(files.back())) break;
  }
  std::vector<fs::path> sorted = files;
  // The files were made in the order c, a, b, so sorting by name gives indexes 1, 2, 0. The
  // untouched copy in files supplies the expected paths.
  OLFileUtility::sortFileWithCreatedTime(sorted);
  EXPECT_THAT(sorted, ElementsAre(files[1], files[2], files[0]));
}

TEST_F(OLFileUtilityTest, StatelessEnvelopesComeFromBothFoldersAndEmptyEndpointFoldersGo) {
  const fs::path direct = OLFileUtility::generateEnvelopeNamePrefixWithPathURL("s", 1, "/v1/tag");
  ASSERT_TRUE(OLFileUtility::saveData("x", direct));
  const fs::path endpoint = OLFileUtility::statelessDirWithEncodeURL("cHVzaA");
  ASSERT_TRUE(OLFileUtility::saveData("x", endpoint / "s_2_envelope.log"));
  const fs::path empty = OLFileUtility::statelessDirWithEncodeURL("ZW1wdHk");
  // Has no envelope ending, so it must be neither listed nor removed.
  ASSERT_TRUE(OLFileUtility::saveData("x", OLFileUtility::ostrelStatelessDirectory() / "stray_file"));

  // The listing also clears out empty endpoint folders, so it has to run before the existence
  // checks below.
  EXPECT_THAT(OLFileUtility::statelessEnvelopeFile(), ElementsAre(direct, endpoint / "s_2_envelope.log"));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_TRUE(fs::exists(endpoint));
  EXPECT_TRUE(fs::exists(OLFileUtility::ostrelStatelessDirectory() / "stray_file"));
}

TEST_F(OLFileUtilityTest, DirectoriesThatCannotBeMadeAndFilesThatCannotBeRemovedAreLogged) {
  ASSERT_TRUE(foundation::writeFile(hidden() / "kept", "x"));
  struct Case {
    const char* name;
    std::function<void()> change;
    fs::path left;  // there afterwards, as before
    const char* line;
  };
  const Case cases[] = {
      {"a directory", [&] { EXPECT_FALSE(OLFileUtility::makeAbsDir(hidden() / "made")); }, {},
       "The directory %@ could not be made: %@"},
      {"an envelope subfolder", [&] { OLFileUtility::generateEnvelopeNamePrefixWithSubFolder("ta", 3, "sub"); }, {},
       "The directory %@ could not be made: %@"},
      {"a file", [&] { EXPECT_FALSE(OLFileUtility::removeFile(hidden() / "kept")); }, hidden() / "kept",
       "%@ could not be removed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two cases log the same format, so each case is measured by its increase and not by
    // the total.
    const std::size_t before = logManager_.linesWithFormat(c.line).size();
    {
      // The fault is confined to this block, so the checks after it work on the ordinary file
      // system.
      FaultInjectingFileSystem files(FaultInjectingFileSystem::Fault::fail, 1);
      c.change();
    }
    EXPECT_EQ(logManager_.linesWithFormat(c.line).size(), before + 1);
    if (!c.left.empty()) {
      EXPECT_TRUE(fs::exists(c.left));
    }
  }
  // Returns false like a failed removal but logs nothing, so the total below is still the one line
  // from the "kept" case.
  EXPECT_FALSE(OLFileUtility::removeFile(hidden() / "never there"));
  EXPECT_EQ(logManager_.linesWithFormat("%@ could not be removed.").size(), 1u) << "nothing there is no failure";
}

}  // namespace
}  // namespace olcommon
