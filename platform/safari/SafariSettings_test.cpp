/*
 * Checks the settings against a temporary bundle and a temporary device, mostly by writing through
 * one SafariSettings object and reading through a new one, so that a value has to pass through the
 * stored files to be seen. The cases run from defaults and persistence to unknown identifiers, and
 * then to state files written directly with damaged or mistyped content. Several tests compare
 * positions in the blocker list and so rely on First coming before Second.
 */
#include "platform/safari/SafariSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace safari {
namespace {

constexpr const char* kFirst = "com.example.First";
constexpr const char* kSecond = "com.example.Second";

// A bundle whose extensions are described but never loaded: settings only read descriptions.
class SafariSettingsTest : public ::testing::Test {
 protected:
  // The web extension is there to be filtered out: it is installed in the same bundle but has
  // another extension point. The descriptions are written before the bundle becomes the main one,
  // which is where the settings look for blockers.
  SafariSettingsTest() {
    addAppex("First", kFirst, "content-blocker");
    addAppex("Second", kSecond, "content-blocker");
    addAppex("Web", "com.example.Web", "web-extension");
    foundation::Bundle::setMain(bundle_.path());
  }

  // Writes only the description. The executable it names is never created, which is enough as long
  // as no test loads the extension.
  void addAppex(const std::string& name, const std::string& identifier, const std::string& point) {
    std::filesystem::path appex = bundle_ / "PlugIns" / (name + ".appex");
    foundation::createDirectory(appex);
    foundation::writeFile(appex / "Info.json", nlohmann::json{{"CFBundleIdentifier", identifier},
                                                              {"CFBundleExecutable", name + ".so"},
                                                              {"NSExtensionPointIdentifier", point}}
                                                   .dump());
  }

  // A new object on each call, so no test can pass on values remembered in memory.
  SafariSettings settings() const { return SafariSettings(*device_); }

  // One flag per content blocker in list order: {false, true} means First is off and Second is on.
  // Each call reads the state once, which the tests that capture stderr depend on.
  std::vector<bool> enabledFlags() const {
    std::vector<bool> flags;
    for (const ContentBlockerStatus& status : settings().contentBlockers()) flags.push_back(status.enabled);
    return flags;
  }

  foundation::testing::TemporaryDirectory bundle_;
  device::testing::TemporaryDevice device_;
};

TEST_F(SafariSettingsTest, ContentBlockersOfTheBundleStartTurnedOff) {
  std::vector<ContentBlockerStatus> blockers = settings().contentBlockers();
  // Stops the test here on a wrong size, because the lines below index the list.
  ASSERT_EQ(blockers.size(), 2u);
  EXPECT_EQ(blockers[0].bundleIdentifier, kFirst);
  EXPECT_EQ(blockers[0].name, "First");
  EXPECT_EQ(blockers[1].bundleIdentifier, kSecond);
  for (const ContentBlockerStatus& status : blockers) {
    EXPECT_FALSE(status.enabled);
    EXPECT_FALSE(status.ruleCount);
    EXPECT_FALSE(status.lastError);
  }
  // Installed, but no content blocker, so it is as absent as an unknown identifier.
  EXPECT_FALSE(settings().contentBlocker("com.example.Web"));
}

TEST_F(SafariSettingsTest, EnabledFlagsOutlastARelaunch) {
  // Turning on the second blocker rather than the first also shows that the flag lands on the
  // right entry.
  EXPECT_TRUE(settings().setEnabled(kSecond, true));
  device_.relaunch();
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(enabledFlags(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(settings().isEnabled(kSecond));

  settings().setAllEnabled(true);
  device_.relaunch();
  EXPECT_EQ(enabledFlags(), (std::vector<bool>{true, true}));

  settings().setAllEnabled(false);
  EXPECT_EQ(enabledFlags(), (std::vector<bool>{false, false}));
}

TEST_F(SafariSettingsTest, OnlyInstalledContentBlockersCanBeTurnedOn) {
  // Two ways to be refused: an installed extension of another kind, and an identifier that is not
  // in the bundle.
  EXPECT_FALSE(settings().setEnabled("com.example.Web", true));
  EXPECT_FALSE(settings().setEnabled("com.example.Missing", true));
  EXPECT_FALSE(settings().isEnabled("com.example.Missing"));
  EXPECT_EQ(enabledFlags(), (std::vector<bool>{false, false}));
}

TEST_F(SafariSettingsTest, FailedReloadKeepsTheRulesLoadedBefore) {
  settings().recordLoadedRules(kFirst, 2, "[1,2]");
  // Any error will do here, since the settings store its domain, code and text without
  // interpreting them.
  const foundation::Error error{"WKErrorDomain", 6, "Invalid trigger object."};
  settings().recordReloadError(kFirst, error);
  device_.relaunch();

  std::optional<ContentBlockerStatus> status = settings().contentBlocker(kFirst);
  ASSERT_TRUE(status);
  // Comparing the optional with a plain value also fails when it is empty, so the count must have
  // survived the error.
  EXPECT_EQ(status->ruleCount, 2u);
  EXPECT_EQ(status->lastError, error);
  EXPECT_EQ(settings().loadedRules(kFirst), "[1,2]");

  // The next success replaces both count and rules and removes the error.
  settings().recordLoadedRules(kFirst, 1, "[3]");
  status = settings().contentBlocker(kFirst);
  EXPECT_EQ(status->ruleCount, 1u);
  EXPECT_FALSE(status->lastError);
  EXPECT_EQ(settings().loadedRules(kFirst), "[3]");
  // Rules are kept per blocker, so loading them for First leaves Second with none.
  EXPECT_FALSE(settings().loadedRules(kSecond));
}

TEST_F(SafariSettingsTest, RecordsNothingForUnknownIdentifiers) {
  // An identifier that would climb out of the rules folder if it were ever used in a path.
  settings().recordLoadedRules("../../escaped", 1, "[1]");
  settings().recordReloadError("com.example.Web", {"SFErrorDomain", 2, "none"});
  EXPECT_FALSE(foundation::fileExists(device_.root() / "escaped.json"));
  EXPECT_FALSE(settings().loadedRules("../../escaped"));
  // update() writes the state file whenever it runs, so a missing file shows that both calls
  // returned before reaching it.
  EXPECT_FALSE(foundation::fileExists(device_->safariPath() / "ContentBlockers.state"));
}

TEST_F(SafariSettingsTest, CorruptStateStartsWithEverythingOff) {
  // Both flags are turned on first, so that reading them as off can only come from the damaged
  // file and not from the defaults.
  settings().setAllEnabled(true);
  ASSERT_TRUE(foundation::writeFile(device_->safariPath() / "ContentBlockers.state", "\xff\x01garbage"));
  EXPECT_EQ(enabledFlags(), (std::vector<bool>{false, false}));
  // Writing works on top of the damaged file and starts from an empty state: First is turned on,
  // and Second does not get its old flag back.
  EXPECT_TRUE(settings().setEnabled(kFirst, true));
  EXPECT_EQ(enabledFlags(), (std::vector<bool>{true, false}));
}

// A field of the wrong type counts as absent: the state is read, never an abort.
TEST_F(SafariSettingsTest, FieldsOfTheWrongTypeCountAsAbsent) {
  using nlohmann::json;
  // What a lastError object gives when none of its three fields has the right type: an error is
  // still reported, with empty texts and code 0.
  const foundation::Error noError{"", 0, ""};
  struct Case {
    json entry;
    bool enabled;
    std::optional<size_t> ruleCount;
    std::optional<foundation::Error> lastError;
  };
  // Each entry is paired with the status it should give. A bad field affects only itself: with
  // enabled true and ruleCount -3 the blocker is on without a count, and an error with code 6.5
  // keeps its domain but gets code 0. The last case has every field right, so the test cannot pass
  // by reading everything as absent.
  const std::vector<Case> cases = {
      {{{"enabled", 1}}, false, std::nullopt, std::nullopt},
      {{{"enabled", "true"}}, false, std::nullopt, std::nullopt},
      {{{"enabled", true}, {"ruleCount", -3}}, true, std::nullopt, std::nullopt},
      {{{"ruleCount", "12"}}, false, std::nullopt, std::nullopt},
      {{{"ruleCount", 1.5}}, false, std::nullopt, std::nullopt},
      {{{"lastError", "broken"}}, false, std::nullopt, std::nullopt},
      {{{"lastError", {{"domain", 7}, {"code", "six"}, {"message", nullptr}}}}, false, std::nullopt, noError},
      {{{"lastError", {{"domain", "WKErrorDomain"}, {"code", 6.5}, {"message", {1}}}}},
       false,
       std::nullopt,
       foundation::Error{"WKErrorDomain", 0, ""}},
      {{{"enabled", true}, {"ruleCount", 4}, {"lastError", {{"domain", "D"}, {"code", 6}, {"message", "M"}}}},
       true,
       4u,
       foundation::Error{"D", 6, "M"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    // Written past SafariSettings, whose own methods store only the right types.
    ASSERT_TRUE(foundation::writeDictionaryFile(device_->safariPath() / "ContentBlockers.state",
                                                json{{kFirst, c.entry}}));
    std::optional<ContentBlockerStatus> status = settings().contentBlocker(kFirst);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->enabled, c.enabled);
    EXPECT_EQ(status->ruleCount, c.ruleCount);
    EXPECT_EQ(status->lastError, c.lastError);
  }
}

TEST_F(SafariSettingsTest, ABlockerEntryWithTextThatIsNotUtf8ReadsAsAbsentAndTheOthersOutliveTheNextWrite) {
  using nlohmann::json;
  const std::filesystem::path file = device_->safariPath() / "ContentBlockers.state";
  const json first = {{"enabled", true}, {"ruleCount", 3}};
  // Placed in turn in an error's message and in a key of the entry; the domain case uses another
  // invalid sequence. Wherever the bad text sits, the whole entry has to go.
  const std::string bad = "\xff\xfe";
  const struct {
    const char* name;
    json entry;
  } cases[] = {
      {"error message", {{"enabled", true}, {"lastError", {{"domain", "D"}, {"code", 6}, {"message", "bad " + bad}}}}},
      {"error domain", {{"enabled", true}, {"lastError", {{"domain", "\xed\xa0\x80"}, {"code", 6}, {"message", "M"}}}}},
      {"a key of the entry", {{"enabled", true}, {bad, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sound entry of First shares the file with the damaged one, to show that the damage stays
    // within one entry.
    ASSERT_TRUE(foundation::writeDictionaryFile(file, json{{kFirst, first}, {kSecond, c.entry}}));
    const std::string damagedLine = std::string("damaged entry \"") + kSecond + "\" in Safari state file " +
                                    file.string() + " (text that is not valid UTF-8), reading it as absent\n";
    ::testing::internal::CaptureStderr();
    // Exactly one read between the two capture calls, because each read of the damaged state logs
    // the line again.
    std::vector<ContentBlockerStatus> blockers = settings().contentBlockers();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), damagedLine);
    ASSERT_EQ(blockers.size(), 2u);
    EXPECT_TRUE(blockers[0].enabled);
    EXPECT_EQ(blockers[0].ruleCount, 3u);
    // The stored flag was true and valid in itself, so off here means that the entry was dropped
    // as a whole.
    EXPECT_FALSE(blockers[1].enabled);
    EXPECT_FALSE(blockers[1].lastError);

    ::testing::internal::CaptureStderr();
    // Logs the line once more: the check for an installed blocker reads no state, and update()
    // then reads it a single time before writing.
    EXPECT_TRUE(settings().setEnabled(kSecond, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), damagedLine);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(enabledFlags(), (std::vector<bool>{true, true}));
    // A second read after the one in enabledFlags(), and both must be silent. The count of 3 shows
    // that the write carried the entry of First over intact.
    EXPECT_EQ(settings().contentBlocker(kFirst)->ruleCount, 3u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the write left the damaged entry out";
  }
}

TEST_F(SafariSettingsTest, AnErrorWhoseTextIsNotUtf8IsStoredAsThePlatformDecodesIt) {
  // Both texts hold invalid bytes: a single one at the end of the domain, and an incomplete
  // sequence of two in the middle of the message.
  settings().recordReloadError(kFirst, {"Domain\xff", 2, "cannot load /tmp/\xe6\x96.so"});
  ::testing::internal::CaptureStderr();
  std::optional<ContentBlockerStatus> status = settings().contentBlocker(kFirst);
  // No damage is reported on reading, so the texts were repaired before they were stored and not
  // afterwards.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(status);
  // The two bytes of the incomplete sequence become one U+FFFD, not two, and the text after them
  // is kept.
  EXPECT_EQ(status->lastError, (foundation::Error{"Domain\xEF\xBF\xBD", 2, "cannot load /tmp/\xEF\xBF\xBD.so"}));
}

}  // namespace
}  // namespace safari
