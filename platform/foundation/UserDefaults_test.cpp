/*
 * Checks the defaults through their public interface and, where it matters when something reaches
 * the disk, by reading the file beside them. Each test gets a temporary device of its own, and
 * relaunching it makes the next lookup load a new instance from the file, so what is then read has
 * survived on disk. Lines of captured standard error are counted to show how often something is
 * logged. A scoped file size limit makes writes fail on demand.
 */
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FileSizeLimit.h"

namespace foundation {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// An app group the temporary device has a container for, unless a test's description takes it
// away.
constexpr const char* kGroup = "group.com.Mirrowan.Brenvik";

class UserDefaultsTest : public ::testing::Test {
 protected:
  // Spelled out here instead of asked of the class, so a changed location or extension makes tests
  // fail.
  std::filesystem::path standardFile() const { return device_->preferencesPath() / "standard.defaults"; }
  // Reads past the instance, whose memory may hold changes the file does not have yet.
  json onDisk() const { return readDictionaryFile(standardFile(), "defaults"); }

  device::testing::TemporaryDevice device_;
};

TEST_F(UserDefaultsTest, MissingKeysGiveThePlatformDefaults) {
  auto defaults = UserDefaults::standard();
  EXPECT_EQ(defaults->objectForKey("k"), std::nullopt);
  EXPECT_FALSE(defaults->boolForKey("k"));
  EXPECT_EQ(defaults->integerForKey("k"), 0);
  EXPECT_EQ(defaults->floatForKey("k"), 0.0f);
  EXPECT_EQ(defaults->doubleForKey("k"), 0.0);
  EXPECT_EQ(defaults->stringForKey("k"), std::nullopt);
  EXPECT_EQ(defaults->dataForKey("k"), std::nullopt);
  EXPECT_EQ(defaults->dictionaryForKey("k"), std::nullopt);
  EXPECT_EQ(defaults->arrayForKey("k"), std::nullopt);
}

TEST_F(UserDefaultsTest, EveryKindSurvivesARelaunchExactly) {
  // The explicit length keeps the leading NUL, and 0xFF is never valid in UTF-8: data has to pass
  // where text would be refused.
  const std::string bytes("\0\x01\xff\x80", 4);
  const json dictionary = {{"OpenUDID", "abc"}, {"OpenUDID_createdTS", 1.7e9}, {"nested", {{"n", 1}}}};
  {
    auto defaults = UserDefaults::standard();
    defaults->setBool(true, "bool");
    defaults->setInteger(std::numeric_limits<std::int64_t>::min(), "integer");
    defaults->setFloat(12.9f, "float");
    defaults->setDouble(0.1, "double");
    defaults->setString("新版本来啦~", "string");
    defaults->setData(bytes, "data");
    defaults->setObject(dictionary, "dictionary");
    defaults->setObject(json::array({1, "two", json::binary({3})}), "array");
  }
  // From here on the values come from the file, not from the instance that stored them.
  device_.relaunch();
  auto defaults = UserDefaults::standard();
  EXPECT_EQ(defaults->objectForKey("bool"), json(true));
  EXPECT_EQ(defaults->integerForKey("integer"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(defaults->floatForKey("float"), 12.9f);
  EXPECT_EQ(defaults->doubleForKey("double"), 0.1);
  // Equal values are not enough: the kind must survive too, since the getters choose their
  // conversion by it.
  EXPECT_TRUE(defaults->objectForKey("double")->is_number_float());
  EXPECT_TRUE(defaults->objectForKey("integer")->is_number_integer());
  EXPECT_EQ(defaults->stringForKey("string"), "新版本来啦~");
  EXPECT_EQ(defaults->dataForKey("data"), bytes);
  EXPECT_EQ(defaults->dictionaryForKey("dictionary"), dictionary);
  EXPECT_EQ(defaults->arrayForKey("array"), json::array({1, "two", json::binary({3})}));
}

struct ConversionCase {
  json stored;
  bool asBool;
  std::int64_t asInteger;
  double asDouble;
  std::optional<std::string> asString;
};

// Fractions are cut towards zero (-3.9 gives -3) and 1e300 clamps to the largest integer. A text
// is read from its start, so "  12abc" gives 12. "0.5" is false although its double is 0.5,
// because the Boolean reading wants a digit from 1 to 9 right after the zeros. Arrays and data
// convert to nothing.
TEST_F(UserDefaultsTest, ScalarsConvertAsOnThePlatform) {
  const ConversionCase cases[] = {
      {true, true, 1, 1, "1"},
      {0, false, 0, 0, "0"},
      {-3.9, true, -3, -3.9, "-3.9"},
      {1e300, true, std::numeric_limits<std::int64_t>::max(), 1e300, "1e+300"},
      {"YES", true, 0, 0, "YES"},
      {"  12abc", true, 12, 12, "  12abc"},
      {"0.5", false, 0, 0.5, "0.5"},
      {"no", false, 0, 0, "no"},
      {json::array({1}), false, 0, 0, std::nullopt},
      {json::binary({1}), false, 0, 0, std::nullopt},
  };
  auto defaults = UserDefaults::standard();
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    defaults->setObject(c.stored, "value");
    EXPECT_EQ(defaults->boolForKey("value"), c.asBool);
    EXPECT_EQ(defaults->integerForKey("value"), c.asInteger);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("value"), c.asDouble);
    EXPECT_EQ(defaults->stringForKey("value"), c.asString);
    EXPECT_EQ(defaults->dictionaryForKey("value"), std::nullopt);
  }
}

// Removing a key and storing null must both reach the file; the kept key shows that the file was
// loaded at all.
TEST_F(UserDefaultsTest, RemovalLastsAcrossARelaunch) {
  auto defaults = UserDefaults::standard();
  defaults->setString("7.2.5", "removed");
  defaults->setString("x", "nulled");
  defaults->setString("y", "kept");
  defaults->removeObjectForKey("removed");
  defaults->setObject(nullptr, "nulled");
  device_.relaunch();
  defaults = UserDefaults::standard();
  EXPECT_EQ(defaults->objectForKey("removed"), std::nullopt);
  EXPECT_EQ(defaults->objectForKey("nulled"), std::nullopt);
  EXPECT_EQ(defaults->stringForKey("kept"), "y");
}

TEST_F(UserDefaultsTest, OneInstancePerDeviceAndName) {
  auto standard = UserDefaults::standard();
  EXPECT_EQ(UserDefaults::standard(), standard);
  EXPECT_EQ(UserDefaults::suite(kGroup), UserDefaults::suite(kGroup));
  EXPECT_NE(UserDefaults::suite(kGroup), standard);
  device_.relaunch();
  // The old pointer is still held, so a new instance cannot reuse its address and compare equal by
  // chance.
  EXPECT_NE(UserDefaults::standard(), standard);
}

TEST_F(UserDefaultsTest, AppGroupSuiteIsSeparateFromStandardAndPersists) {
  // The pointer is dropped at once; the instance lives on in the registry.
  UserDefaults::suite(kGroup)->setObject(json{{"showMoreStatus", true}}, "get_rules");
  EXPECT_EQ(UserDefaults::standard()->objectForKey("get_rules"), std::nullopt);
  device_.relaunch();
  auto suite = UserDefaults::suite(kGroup);
  ASSERT_NE(suite, nullptr);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(suite->dictionaryForKey("get_rules"), (json{{"showMoreStatus", true}}));
}

// Refused are an empty name, slashes, a leading dot, the reserved name and a group without a
// container. A plain name without the group prefix needs no container.
TEST_F(UserDefaultsTest, SuitesThatCannotOpen) {
  for (const char* name : {"", "../escape", "a/b", ".hidden", "standard", "group.com.Other.App"}) {
    EXPECT_EQ(UserDefaults::suite(name), nullptr) << name;
  }
  EXPECT_NE(UserDefaults::suite("com.Mirrowan.local"), nullptr);

  device::Description withoutContainer;
  withoutContainer.hasAppGroupContainer = false;
  device_->setDescription(withoutContainer);
  device_.relaunch();
  EXPECT_EQ(UserDefaults::suite(kGroup), nullptr);
}

TEST_F(UserDefaultsTest, CorruptFileStartsEmptyWithOneLogLine) {
  ASSERT_TRUE(writeFile(standardFile(), "\xff\x00garbage"));
  ::testing::internal::CaptureStderr();
  auto defaults = UserDefaults::standard();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(defaults->objectForKey("anything"), std::nullopt);
  EXPECT_THAT(log, HasSubstr("corrupt defaults file"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

  // A corrupt file must not block later writes: the next one replaces it.
  defaults->setBool(true, "recovered");
  device_.relaunch();
  EXPECT_TRUE(UserDefaults::standard()->boolForKey("recovered"));
}

// Bad text sits in five places: a whole value, the tail of one, an array element, a nested
// dictionary and a key. Each costs its entire top-level entry and one log line.
TEST_F(UserDefaultsTest, AnEntryWithTextThatIsNotUtf8ReadsAsAbsentAndTheRestStay) {
  const std::string bad = "\xff\xfe";
  const json stored = {
      {"OLAppVersion", bad},
      {"OLAppPreVersion", "7.2\xc0\xaf"},
      {"OLAppPreVersionDate", json::array({"2024-01-01", bad})},
      {"olOidStr", {{"id", bad}}},
      {bad, 1},
      {"kept", "新版本来啦~"},
      {"number", 3},
  };
  // Written straight to the file because setObject() would refuse these entries.
  ASSERT_TRUE(writeDictionaryFile(standardFile(), stored));
  ::testing::internal::CaptureStderr();
  auto defaults = UserDefaults::standard();
  std::string log = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(defaults->dictionaryRepresentation(), (json{{"kept", "新版本来啦~"}, {"number", 3}}));
  EXPECT_EQ(defaults->stringForKey("OLAppVersion"), std::nullopt);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);
  EXPECT_THAT(log, HasSubstr("damaged entry \"OLAppVersion\" in defaults file " + standardFile().string() +
                             " (text that is not valid UTF-8), reading it as absent\n"));
  // The bad key has two bytes, neither of which can start a character, so the log shows U+FFFD
  // twice.
  EXPECT_THAT(log, HasSubstr("damaged entry \"\xEF\xBF\xBD\xEF\xBF\xBD\" in defaults file"));

  // The next write leaves the damaged entries out of the file.
  defaults->setInteger(4, "number");
  EXPECT_EQ(onDisk(), (json{{"kept", "新版本来啦~"}, {"number", 4}}));
}

// Each refused call logs one line. Two of them also remove the good value stored earlier under
// their key, while the third has a bad key that was never there, so an empty dictionary remains.
TEST_F(UserDefaultsTest, TextThatIsNotUtf8IsNeverStored) {
  auto defaults = UserDefaults::standard();
  defaults->setString("1.0", "version");
  defaults->setString("ok", "other");
  ::testing::internal::CaptureStderr();
  defaults->setString("7.2\xff", "version");
  // An encoded surrogate inside an array in a dictionary, so the check has to go down into
  // containers.
  defaults->setObject({{"nested", json::array({"\xed\xa0\x80"})}}, "other");
  defaults->setInteger(1, "\xff");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(defaults->objectForKey("version"), std::nullopt) << "reads as absent, as after a relaunch";
  EXPECT_EQ(defaults->dictionaryRepresentation(), json::object());
  EXPECT_EQ(onDisk(), json::object());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
  EXPECT_THAT(log, HasSubstr("text that is not valid UTF-8 for \"version\""));
}

TEST_F(UserDefaultsTest, FailedWriteIsRetriedBySynchronize) {
  auto defaults = UserDefaults::standard();
  defaults->setString("before", "key");
  {
    // Blocks writes in this scope only; the new value then exists just in memory.
    testing::FileSizeLimit limit(1);
    defaults->setString("after", "key");
    EXPECT_FALSE(defaults->synchronize());
  }
  EXPECT_EQ(defaults->stringForKey("key"), "after");
  EXPECT_TRUE(defaults->synchronize());
  device_.relaunch();
  EXPECT_EQ(UserDefaults::standard()->stringForKey("key"), "after");
}

// Odd threads write to the standard defaults and even ones to the suite, four on each. Opening
// inside the loop makes lookups race as well, and keys such as "3.17" keep threads from
// overwriting each other, so every value must be found afterwards.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 8, kKeys = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k) {
        auto defaults = t % 2 ? UserDefaults::standard() : UserDefaults::suite(kGroup);
        defaults->setInteger(k, std::to_string(t) + "." + std::to_string(k));
        defaults->integerForKey("0.0");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  device_.relaunch();
  for (int t = 0; t < kThreads; ++t) {
    auto defaults = t % 2 ? UserDefaults::standard() : UserDefaults::suite(kGroup);
    for (int k = 0; k < kKeys; ++k) {
      ASSERT_EQ(defaults->integerForKey(std::to_string(t) + "." + std::to_string(k)), k);
    }
  }
}

TEST_F(UserDefaultsTest, BatchWritesOnceWhenTheOutermostBatchEnds) {
  auto defaults = UserDefaults::standard();
  auto suite = UserDefaults::suite(kGroup);
  defaults->setInteger(1, "before");
  {
    UserDefaults::Batch outer(defaults);
    defaults->setInteger(2, "outer");
    {
      UserDefaults::Batch inner(defaults);
      defaults->setInteger(3, "inner");
      defaults->removeObjectForKey("before");
      // False although no write failed: this thread's changes wait for the batch's end.
      EXPECT_FALSE(defaults->synchronize());
    }
    EXPECT_EQ(defaults->integerForKey("inner"), 3);
    EXPECT_EQ(defaults->objectForKey("before"), std::nullopt);
    // The inner batch has ended, but the outer one still holds back all three changes.
    EXPECT_EQ(onDisk(), (json{{"before", 1}}));
    suite->setInteger(4, "suite");  // another instance is not batched
    EXPECT_EQ(UserDefaults::suite(kGroup)->integerForKey("suite"), 4);
  }
  EXPECT_EQ(onDisk(), (json{{"outer", 2}, {"inner", 3}}));
  EXPECT_TRUE(defaults->synchronize());
  device_.relaunch();
  EXPECT_EQ(UserDefaults::suite(kGroup)->integerForKey("suite"), 4);
}

TEST_F(UserDefaultsTest, AnotherThreadWritingDuringABatchKeepsBoth) {
  auto defaults = UserDefaults::standard();
  {
    UserDefaults::Batch batch(defaults);
    defaults->setString("batched", "first");
    // This thread has no batch, so it writes at once, and since a save takes the whole dictionary,
    // the entry under "first" goes to disk with it.
    std::thread([&] {
      defaults->setString("other thread", "second");
      EXPECT_TRUE(defaults->synchronize());
    }).join();
    EXPECT_EQ(onDisk(), (json{{"first", "batched"}, {"second", "other thread"}}));
    // The batch is still open after the other thread's save, so this change waits again.
    defaults->setString("batched again", "third");
    EXPECT_EQ(onDisk().count("third"), 0u);
  }
  EXPECT_EQ(onDisk(), (json{{"first", "batched"}, {"second", "other thread"}, {"third", "batched again"}}));
}

TEST_F(UserDefaultsTest, FailedWriteAtTheEndOfABatchIsRetriedBySynchronize) {
  auto defaults = UserDefaults::standard();
  {
    testing::FileSizeLimit limit(1);
    // Declared after the limit and so destroyed before it: the write at the batch's end still runs
    // into the limit.
    UserDefaults::Batch batch(defaults);
    defaults->setString("kept in memory", "key");
  }
  EXPECT_EQ(onDisk(), json::object());
  EXPECT_TRUE(defaults->synchronize());
  EXPECT_EQ(onDisk(), (json{{"key", "kept in memory"}}));
  UserDefaults::Batch nothing(nullptr);
}

}  // namespace
}  // namespace foundation
