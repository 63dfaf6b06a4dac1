/*
 * Tests the key rule and the filtering of defaults as pure functions, then the database folder and
 * the install time on a test device. The second group uses a fixture because those functions
 * depend on the Library folder, the stored imprint and the process-wide library context.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "platform/foundation/Files.h"

namespace olcommon {
namespace {

using nlohmann::json;

TEST(OLRemoteConfigUtility, AKeyIsALetterOrUnderscoreThenWordCharactersUpTo256) {
  struct Case {
    std::string key;
    bool accepted;
  };
  // The lengths sit on both sides of the limit: 256 passes, 257 fails. "a\n" guards against a
  // pattern whose "$" would match before a final line break, and the last key is built with an
  // explicit length of 3 so that its NUL byte is part of the key rather than its end.
  const Case cases[] = {
      {"color", true},
      {"_", true},
      {"Z9_a", true},
      {std::string(256, 'k'), true},
      {"_" + std::string(255, '0'), true},
      {"", false},
      {std::string(257, 'k'), false},
      {"1a", false},
      {"a-b", false},
      {"a b", false},
      {"a\n", false},
      {"a.b", false},
      {"cl\xC3\xA9", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(OLRemoteConfigUtility::checkConfigKeyStr(c.key), c.accepted) << c.key;
}

// Builds exactly `count` entries: `firstKey` plus "key1" to "key<count - 1>". `firstKey` must not
// be one of those numbered names, or the total would be one short.
json defaultsWithKeys(int count, const std::string& firstKey) {
  json defaults = {{firstKey, 0}};
  for (int i = 1; i < count; ++i) defaults["key" + std::to_string(i)] = i;
  return defaults;
}

TEST(OLRemoteConfigUtility, ValidDefaultsKeepTheGoodKeysOfAtMost400) {
  // One key over the limit refuses the whole object, although each of its keys is valid.
  EXPECT_EQ(OLRemoteConfigUtility::checkValidDefaults(defaultsWithKeys(401, "key0")), std::nullopt);
  std::optional<json> kept = OLRemoteConfigUtility::checkValidDefaults(defaultsWithKeys(400, "0digit"));
  ASSERT_TRUE(kept);
  // 400 keys pass the limit, then "0digit" is dropped for its leading digit, which leaves 399.
  EXPECT_EQ(kept->size(), 399u);
  EXPECT_FALSE(kept->contains("0digit"));
  EXPECT_EQ(OLRemoteConfigUtility::checkValidDefaults(nullptr), json::object());
  // An object whose keys are all invalid gives an empty object, which is a different result from a
  // refusal.
  EXPECT_EQ(OLRemoteConfigUtility::checkValidDefaults(json({{"a-b", 1}, {"", 2}})), json::object());
  EXPECT_EQ(OLRemoteConfigUtility::checkValidDefaults(json::array({1})), std::nullopt) << "no object: refused";
  EXPECT_EQ(OLRemoteConfigUtility::checkValidDefaults(json({{"ok", {{"nested", true}}}})),
            json({{"ok", {{"nested", true}}}}));
}

class OLRemoteConfigUtilityFiles : public testing::EnvelopeLayerTest {};

TEST_F(OLRemoteConfigUtilityFiles, TheDatabaseLivesInItsOwnFolderOfTheHiddenDirectory) {
  const std::filesystem::path folder = device_->libraryPath() / ".ostrel" / "remoteConfig";
  // The path is asked for first, since that call is what creates the folder checked on the next
  // line.
  EXPECT_EQ(OLRemoteConfigUtility::sqliteDBFilePath(), folder / "remoteConfig.db");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(OLRemoteConfigUtility::ostrelDirectory(), folder.parent_path());
}

TEST_F(OLRemoteConfigUtilityFiles, ALinkInPlaceOfTheFolderIsReplacedNotFollowed) {
  foundation::testing::TemporaryDirectory elsewhere;
  // A file of the same name behind the link shows whether the target was touched.
  ASSERT_TRUE(foundation::writeFileAtomically(elsewhere / "remoteConfig.db", "theirs"));
  const std::filesystem::path folder = OLRemoteConfigUtility::ostrelDirectory() / "remoteConfig";
  std::filesystem::create_directory_symlink(elsewhere.path(), folder);

  OLRemoteConfigUtility::sqliteDBFilePath();
  EXPECT_FALSE(std::filesystem::is_symlink(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // Only the link was removed; the directory it pointed to keeps its content.
  EXPECT_EQ(foundation::readFile(elsewhere / "remoteConfig.db"), "theirs");
}

TEST_F(OLRemoteConfigUtilityFiles, TheInstallTimeIsReadOncePerProcess) {
  storeImprint({{"install_datetime", "2026-12-01 10:00:00"}});
  EXPECT_EQ(OLRemoteConfigUtility::installDatetime(), "2026-12-01 10:00:00");
  // The second imprint is stored but not seen, because the first read has already fixed the value.
  storeImprint({{"install_datetime", "2027-01-01 00:00:00"}});
  EXPECT_EQ(OLRemoteConfigUtility::installDatetime(), "2026-12-01 10:00:00");
  // A relaunch stands for a new process with a fresh library context, so the next call reads the
  // imprint again.
  relaunch();
  EXPECT_EQ(OLRemoteConfigUtility::installDatetime(), "2027-01-01 00:00:00");
}

TEST_F(OLRemoteConfigUtilityFiles, WithoutAnImprintTheInstallTimeIsEmpty) {
  EXPECT_EQ(OLRemoteConfigUtility::installDatetime(), "");
  EXPECT_EQ(OLRemoteConfigUtility::sdkVersion(), "7.2.5");
}

}  // namespace
}  // namespace olcommon
