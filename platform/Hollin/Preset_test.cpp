/*
 * Exercises the preset store through JSON and Preset on a temporary device, counting the update
 * notifications as they arrive. The cases follow presets through update, relaunch, refused input
 * and a damaged file, then check the choice of language and the separation of devices.
 * Notifications from set-up need the main queue to run; those from an update arrive before the
 * call returns.
 */
#include "platform/Hollin/Preset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/FileSizeLimit.h"

namespace hollin {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;

// Each test gets its own device and an observer that counts notifications in updates_. The
// observer captures this, so the destructor removes it before the members it uses are gone.
class PresetTest : public ::testing::Test {
 protected:
  PresetTest() { observe(); }
  ~PresetTest() override { device_->notificationCenter().removeObserver(token_); }

  void observe() {
    token_ = device_->notificationCenter().addObserver(JSONUpdatedNotification,
                                                       [this](const foundation::Notification&) { ++updates_; });
  }
  // The count goes back to 0 so that a test sees only the new launch's notifications; observe()
  // then registers again, and token_ names the new observer.
  void relaunch() {
    device_.relaunch();
    updates_ = 0;
    observe();
  }
  // GoogleTest's own hook is spelled SetUp, so this one is not run automatically: tests call it at
  // the moment they want the launch to load the store.
  void setUp() { JSON::setupPMs("q7wren2lupo9tavk", "h3mcsmg4ebhqmg3n", "oss-cn-hongkong", "Quellary/1.0/fontopo.otf"); }
  std::filesystem::path storePath() const { return device_->libraryPath() / "Hollin" / "presets.json"; }
  void setLanguage(const std::string& language) {
    // Starts from the current description, so that the language is all that changes.
    device::Description description = device_->description();
    description.languageCode = language;
    device_->setDescription(description);
  }

  device::testing::TemporaryDevice device_;
  foundation::NotificationCenter::Token token_ = 0;
  int updates_ = 0;
};

TEST_F(PresetTest, UpdateStoresPresetsAndPostsOnce) {
  setUp();
  // Running the queue gives an announcement the chance to arrive, so the 0 below shows that an
  // empty store posts none.
  device_->dispatch().runUntilIdle();
  EXPECT_TRUE(Preset::named("S.RT.GapDay", false).is_null());
  EXPECT_EQ(updates_, 0);

  ASSERT_TRUE(JSON::update({{"S.RT.GapDay", 7}, {"S.UpdateAlert.Enabled", true}}));
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(Preset::named("S.RT.GapDay", false), 7);
  EXPECT_EQ(Preset::named("S.UpdateAlert.Enabled", true), true);
  EXPECT_TRUE(Preset::named("S.Missing", false).is_null());

  ASSERT_TRUE(JSON::update({{"S.UpdateAlert.Enabled", false}}));
  EXPECT_EQ(updates_, 2);
  EXPECT_TRUE(Preset::named("S.RT.GapDay", false).is_null()) << "an update replaces the whole set";
  EXPECT_EQ(Preset::named("S.UpdateAlert.Enabled", false), false);
}

TEST_F(PresetTest, StoredPresetsLastAndAreAnnouncedAtSetUp) {
  setUp();
  ASSERT_TRUE(JSON::update({{"S.RT.AppID", "1234567890"}}));
  // The update above has already been counted; relaunch clears that, so the 1 expected later can
  // come from set-up alone.
  relaunch();

  setUp();
  EXPECT_EQ(updates_, 0) << "announced on the main queue, not during set-up";
  device_->dispatch().runUntilIdle();
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(Preset::named("S.RT.AppID", true), "1234567890");
}

TEST_F(PresetTest, UnusablePresetsChangeNothing) {
  setUp();
  ASSERT_TRUE(JSON::update({{"S.RT.GapDay", 7}}));
  // The file's bytes are kept to compare at the end, which shows that the refused updates left the
  // disk alone as well as memory.
  std::optional<std::string> stored = foundation::readFile(storePath());
  updates_ = 0;

  EXPECT_FALSE(JSON::update(json::array({1, 2})));
  EXPECT_FALSE(JSON::update("text"));
  // These bytes are not valid UTF-8, so the object has no JSON text.
  EXPECT_FALSE(JSON::update({{"bad", "\xff\xfe"}}));
  {
    // A limit of 8 makes the write itself fail, the one refusal here that gets as far as the disk.
    // The block ends the limit before the checks that follow.
    foundation::testing::FileSizeLimit limit(8);
    EXPECT_FALSE(JSON::update({{"S.RT.GapDay", "a value too long for the limit"}}));
  }
  EXPECT_EQ(updates_, 0);
  EXPECT_EQ(Preset::named("S.RT.GapDay", false), 7);
  EXPECT_EQ(foundation::readFile(storePath()), stored);
}

TEST_F(PresetTest, CorruptStoreStartsEmptyWithALogLine) {
  ASSERT_TRUE(foundation::createDirectory(storePath().parent_path()));
  // The closing brace is missing, so the file can be read but not parsed.
  ASSERT_TRUE(foundation::writeFileAtomically(storePath(), "{\"S.RT.GapDay\": 7"));
  ::testing::internal::CaptureStderr();
  setUp();
  std::string logged = ::testing::internal::GetCapturedStderr();
  device_->dispatch().runUntilIdle();

  EXPECT_THAT(logged, HasSubstr("corrupt preset store"));
  // The damaged file loads as an empty store, and set-up announces only a store that holds
  // presets.
  EXPECT_EQ(updates_, 0);
  EXPECT_TRUE(Preset::named("S.RT.GapDay", false).is_null());
  // An update replaces the whole file, so the damaged text does not stand in its way.
  ASSERT_TRUE(JSON::update({{"S.RT.GapDay", 3}}));
  EXPECT_EQ(Preset::named("S.RT.GapDay", false), 3);
}

TEST_F(PresetTest, LocalizedValuesFollowTheDeviceLanguage) {
  const json languages = {{"zh-Hans", "简体"}, {"zh", "中文"}, {"others", "other"}, {"en", "English"}};
  const json withoutOthers = {{"zh-Hans", "简体"}, {"en", "English"}};
  // No key at the top level is a language, "others" or "en", so the value must come back whole.
  // The "others" inside "1" checks that the search does not go deeper.
  const json featured = {{"apps", {"1", "2"}}, {"rowHeight", 60}, {"1", {{"others", "One"}}}};
  ASSERT_TRUE(JSON::update({{"languages", languages},
                            {"withoutOthers", withoutOthers},
                            {"unknownOnly", {{"ja", "日本語"}}},
                            {"featured", featured},
                            {"plain", "text"}}));
  struct Case {
    std::string language;
    std::string name;
    bool localized;
    json expected;
  };
  // "zh-Hans-CN" loses its last part and finds "zh-Hans"; "zh-Hant" is not in the table and falls
  // to "zh"; "de" goes on to "others", or to "en" where that is lacking.
  const Case cases[] = {
      {"zh-Hans", "languages", true, "简体"},
      {"zh-Hans-CN", "languages", true, "简体"},
      {"zh-Hant", "languages", true, "中文"},
      {"de", "languages", true, "other"},
      {"de", "withoutOthers", true, "English"},
      {"de", "unknownOnly", true, {{"ja", "日本語"}}},
      {"zh-Hans", "featured", true, featured},
      {"zh-Hans", "plain", true, "text"},
      {"zh-Hans", "languages", false, languages},
  };
  for (const Case& c : cases) {
    // The presets are stored once for all cases; changing the device's language is enough to
    // change the answer.
    setLanguage(c.language);
    EXPECT_EQ(Preset::named(c.name, c.localized), c.expected) << c.language << " " << c.name;
  }
}

TEST_F(PresetTest, EachDeviceHasItsOwnStore) {
  ASSERT_TRUE(JSON::update({{"S.RT.GapDay", 7}}));
  // The new device becomes the current one, so the lookup must drop the first device's presets
  // from memory and read a store that is still empty.
  device::testing::TemporaryDevice other;
  EXPECT_TRUE(Preset::named("S.RT.GapDay", false).is_null());
}

}  // namespace
}  // namespace hollin
