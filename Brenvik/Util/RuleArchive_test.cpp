/*
 * Writes archives to a temporary directory and installs them into a container there, to check
 * which entries arrive, what survives an install and that a refused archive changes nothing. The
 * path filter is tested by itself with a table of names. The other tests use a fixture whose
 * unzip() makes an archive and unpacks it in one go; those that need a damaged or mixed archive
 * make it first, alter it and call unzipRuleArchive() directly. Listing the whole container also
 * brings leftovers to light.
 */
#include "Brenvik/Util/RuleArchive.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "Brenvik/testing/RuleArchiveMaker.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kPassword = "pa55word";

TEST(PathInRulesDirectoryTest, AcceptsOnlyPathsInsideTheRulesDirectory) {
  struct Case {
    std::string name;
    std::optional<std::string> expected;
  };
  // The last name is given its length, 18: 11 for "BlockRules/", then the x, the NUL and 5 for
  // ".json". Without it the string would end at the NUL and the case would test "BlockRules/x".
  const std::vector<Case> cases = {
      {"BlockRules/block_ads.json", "block_ads.json"},
      {"BlockRules/sub/list.json", "sub/list.json"},
      {"BlockRules/", std::nullopt},
      {"BlockRules/sub/", std::nullopt},
      {"BlockRules", std::nullopt},
      {"block_ads.json", std::nullopt},
      {"Other/block_ads.json", std::nullopt},
      {"BlockRulesX/block_ads.json", std::nullopt},
      {"/BlockRules/block_ads.json", std::nullopt},
      {"BlockRules/../escape.json", std::nullopt},
      {"BlockRules/sub/../../escape.json", std::nullopt},
      {"BlockRules/..", std::nullopt},
      {"BlockRules/./x.json", std::nullopt},
      {"BlockRules//x.json", std::nullopt},
      {"BlockRules/..\\escape.json", std::nullopt},
      {std::string("BlockRules/x\0.json", 18), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pathInRulesDirectory(c.name), c.expected);
  }
}

class RuleArchiveTest : public ::testing::Test {
 protected:
  // The archive is made with kPassword whatever is passed; `password` is only what the unpacking
  // gets. progress_ is not cleared, so the fractions of several calls would add up in it.
  std::optional<std::string> unzip(const Entries& entries, const std::string& password = kPassword) {
    testing::makeRuleArchive(archive_, entries, kPassword);
    return unzipRuleArchive(archive_, container_, password, [this](double f) { progress_.push_back(f); });
  }
  std::optional<std::string> rulesFile(const std::string& name) {
    return foundation::readFile(container_ / "BlockRules" / name);
  }
  std::vector<std::string> containerContents() { return *foundation::subpathsOfDirectory(container_); }

  // Has to be declared before archive_ and container_, whose initialisers use it.
  foundation::testing::TemporaryDirectory directory_;
  fs::path archive_ = directory_ / "BlockRules.zip";
  fs::path container_ = directory_ / "container";
  std::vector<double> progress_;
};

TEST_F(RuleArchiveTest, UnpacksEntriesAndReportsProgress) {
  ASSERT_EQ(unzip({{"BlockRules/", ""},
                   {"BlockRules/block_ads.json", "[1,2]"},
                   {"BlockRules/sub/nested.json", "[]"}}),
            std::nullopt);
  EXPECT_EQ(rulesFile("block_ads.json"), "[1,2]");
  EXPECT_EQ(rulesFile("sub/nested.json"), "[]");
  // The files hold 5 and 2 bytes, so the fractions are 5/7 and then 7/7, which is exactly 1.0.
  EXPECT_EQ(progress_.back(), 1.0);
  // "sub" exists because its file needed it. No staging directory may be left beside "BlockRules".
  EXPECT_EQ(containerContents(),
            (std::vector<std::string>{"BlockRules", "BlockRules/block_ads.json", "BlockRules/sub",
                                      "BlockRules/sub/nested.json"}));
}

TEST_F(RuleArchiveTest, ReplacesListsButKeepsTheUsersOwn) {
  // Sets up one file of each sort: a list that the archive replaces, a user list that it also
  // holds, and an output that it lacks.
  ASSERT_TRUE(foundation::createDirectory(container_ / "BlockRules"));
  ASSERT_TRUE(foundation::writeFile(container_ / "BlockRules/block_ads.json", "[\"old\"]"));
  ASSERT_TRUE(foundation::writeFile(container_ / "BlockRules/block_whiteList.json", "[\"mine\"]"));
  ASSERT_TRUE(foundation::writeFile(container_ / "BlockRules/quellaryExt.json", "[\"output\"]"));

  ASSERT_EQ(unzip({{"BlockRules/block_ads.json", "[\"new\"]"},
                   {"BlockRules/block_whiteList.json", "[]"},
                   {"BlockRules/block_blackList.json", "[]"}}),
            std::nullopt);
  EXPECT_EQ(rulesFile("block_ads.json"), "[\"new\"]");
  EXPECT_EQ(rulesFile("block_whiteList.json"), "[\"mine\"]");
  EXPECT_EQ(rulesFile("block_blackList.json"), "[]") << "a missing user list is installed";
  EXPECT_EQ(rulesFile("quellaryExt.json"), "[\"output\"]");
}

TEST_F(RuleArchiveTest, ArchiveWithTwoEntriesOfOneNameIsRefused) {
  // The archive writer refuses duplicate names; rename the second entry in the archive's bytes.
  testing::makeRuleArchive(archive_, {{"BlockRules/block_ads.json", "[1]"}, {"BlockRules/block_adX.json", "[2]"}},
                           kPassword);
  std::string bytes = *foundation::readFile(archive_);
  // "block_ad" has 8 characters, so at + 8 is the X, and an 's' there gives the first entry's
  // name. A zip holds each name in the entry's own header and again in the directory at its end,
  // so the loop goes on until none is left. The length stays the same, which keeps the archive's
  // offsets valid.
  for (size_t at; (at = bytes.find("block_adX.json")) != std::string::npos;) bytes[at + 8] = 's';
  ASSERT_TRUE(foundation::writeFile(archive_, bytes));

  EXPECT_NE(unzipRuleArchive(archive_, container_, kPassword, nullptr), std::nullopt);
  // The refusal comes on opening, before a rules directory is made.
  EXPECT_FALSE(fs::exists(container_ / "BlockRules"));
}

TEST_F(RuleArchiveTest, RefusesEntriesThatLeaveTheRulesDirectory) {
  // Entries outside are skipped without an error, so the install succeeds with the one that
  // belongs.
  ASSERT_EQ(unzip({{"BlockRules/block_ads.json", "[]"},
                   {"BlockRules/../escape.json", "[]"},
                   {"../escape.json", "[]"},
                   {"/tmp/escape.json", "[]"},
                   {"Other/escape.json", "[]"},
                   {"escape.json", "[]"}}),
            std::nullopt);
  EXPECT_EQ(containerContents(), (std::vector<std::string>{"BlockRules", "BlockRules/block_ads.json"}));
  // "../escape.json" taken from the container would land here, where the container's listing does
  // not reach.
  EXPECT_FALSE(fs::exists(directory_ / "escape.json"));
  EXPECT_FALSE(fs::exists("/tmp/escape.json"));
}

// Without encryption anyone could have made the entry: the archive is refused as a whole, as if the
// password were wrong.
TEST_F(RuleArchiveTest, RefusesAnArchiveWithAnyEntryThatIsNotEncrypted) {
  ASSERT_TRUE(foundation::createDirectory(container_ / "BlockRules"));
  ASSERT_TRUE(foundation::writeFile(container_ / "BlockRules/block_ads.json", "[\"previous\"]"));
  const Entries lists = {{"BlockRules/block_ads.json", "[\"swapped\"]"}, {"BlockRules/block_trackers.json", "[]"}};

  // An empty password makes an archive whose entries are not encrypted.
  testing::makeRuleArchive(archive_, lists, "");
  EXPECT_NE(unzipRuleArchive(archive_, container_, kPassword, nullptr), std::nullopt) << "none encrypted";

  testing::makeRuleArchive(archive_, lists, kPassword);
  int error = 0;
  // Opened for changes this time, to add one plain entry to an archive whose other entries are
  // encrypted.
  zip_t* archive = zip_open(archive_.c_str(), 0, &error);
  ASSERT_NE(archive, nullptr);
  const std::string plain = "[\"swapped\"]";
  // The last argument, 0, leaves `plain` with the test. libzip reads it only in zip_close, so it
  // must live until then.
  zip_source_t* source = zip_source_buffer(archive, plain.data(), plain.size(), 0);
  ASSERT_GE(zip_file_add(archive, "BlockRules/block_annoyances.json", source, 0), 0);
  ASSERT_EQ(zip_close(archive), 0);
  // The exact text shows that the plain entry was the reason, and not the password or the
  // archive's form.
  EXPECT_EQ(unzipRuleArchive(archive_, container_, kPassword, nullptr),
            "entry BlockRules/block_annoyances.json is not encrypted");

  // "block_trackers.json" is missing although it was properly encrypted: no part of a refused
  // archive is installed.
  EXPECT_EQ(containerContents(), (std::vector<std::string>{"BlockRules", "BlockRules/block_ads.json"}));
  EXPECT_EQ(rulesFile("block_ads.json"), "[\"previous\"]");
}

// A damaged archive or a wrong password changes nothing: the previous lists stay, byte for byte.
TEST_F(RuleArchiveTest, FailureLeavesTheRulesDirectoryAsItWas) {
  const Entries entries = {{"BlockRules/block_ads.json", std::string(5000, ' ') + "[1]"},
                           {"BlockRules/block_trackers.json", "[2]"}};
  testing::makeRuleArchive(archive_, entries, kPassword);
  const std::string good = *foundation::readFile(archive_);

  struct Case {
    std::string name;
    std::string archiveBytes;
    std::string password;
  };
  std::string flipped = good;
  // XOR with a value other than zero always changes the byte, so this case cannot end up equal to
  // the good archive.
  flipped[90] = static_cast<char>(flipped[90] ^ 0x55);  // inside the first entry's data
  // The cases fail at different stages. Half an archive has lost the directory at its end and
  // fails on opening, while a wrong password or a changed byte is found only at an entry, when the
  // staging directory already exists.
  const std::vector<Case> cases = {
      {"wrong password", good, "wrong!!!"},
      {"empty password", good, ""},
      {"truncated", good.substr(0, good.size() / 2), kPassword},
      {"corrupt data", flipped, kPassword},
      {"not a zip", "plain text", kPassword},
      {"empty file", "", kPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up anew for each case, so that damage done by one would not carry over into the next.
    ASSERT_TRUE(foundation::createDirectory(container_ / "BlockRules"));
    ASSERT_TRUE(foundation::writeFile(container_ / "BlockRules/block_ads.json", "[\"previous\"]"));
    ASSERT_TRUE(foundation::writeFile(archive_, c.archiveBytes));
    EXPECT_NE(unzipRuleArchive(archive_, container_, c.password, nullptr), std::nullopt);
    EXPECT_EQ(rulesFile("block_ads.json"), "[\"previous\"]");
    // A staging directory left behind in the container would show up in this listing.
    EXPECT_EQ(containerContents(), (std::vector<std::string>{"BlockRules", "BlockRules/block_ads.json"}));
  }
  // The text must begin with "cannot open", at position 0. A success would become an empty string,
  // in which find() gives npos, and the check would fail.
  EXPECT_EQ(unzipRuleArchive(directory_ / "missing.zip", container_, kPassword, nullptr)
                .value_or("")
                .find("cannot open"),
            0u);
}

}  // namespace
}  // namespace brenvik
