/*
 * Tests named pasteboards against a temporary device: creation and replacement, sharing between
 * devices on one data root, escaping of names, damaged files and refused types. Several tests move
 * a pasteboard between memory and file and then read it through a fresh handle, which shows that
 * the state lives outside the handles. The tests on damaged or refused input also capture standard
 * error, because the log line is part of what they check.
 */
#include "platform/ui/Pasteboard.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/AppRemoval.h"
#include "platform/device/Device.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"

namespace ui {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;
using Items = std::map<std::string, std::string>;

constexpr const char* kSlot = "org.OpenUDID.slot.0";
constexpr const char* kType = "org.OpenUDID";

// The tests need device_ to be the current device, since withName without a device argument looks
// there.
class PasteboardTest : public ::testing::Test {
 protected:
  device::testing::TemporaryDevice device_;
};

TEST_F(PasteboardTest, ANamedPasteboardIsMadeOnRequestAndHoldsDataByType) {
  EXPECT_EQ(Pasteboard::withName(kSlot, false), nullptr);
  EXPECT_EQ(Pasteboard::withName("", true), nullptr);
  auto pasteboard = Pasteboard::withName(kSlot, true);
  ASSERT_TRUE(pasteboard);
  EXPECT_FALSE(pasteboard->isPersistent());
  EXPECT_TRUE(pasteboard->setData("first", kType));
  EXPECT_TRUE(pasteboard->setData("record", kType));
  EXPECT_TRUE(pasteboard->setData("text", "public.text"));  // replaces the items
  EXPECT_EQ(pasteboard->dataForPasteboardType(kType), std::nullopt);
  // A second handle sees the last write, and only that: setData replaces the whole map, so the
  // data of kType is gone although the new type differs.
  EXPECT_EQ(Pasteboard::withName(kSlot, false)->items(), (std::map<std::string, std::string>{{"public.text", "text"}}));
  EXPECT_EQ(Pasteboard::names(*device_), std::vector<std::string>{kSlot});
  Pasteboard::remove(*device_, kSlot);
  EXPECT_EQ(Pasteboard::withName(kSlot, false), nullptr);
}

// Follows one pasteboard through a second device, the app's removal and a relaunch, then back into
// memory.
TEST_F(PasteboardTest, TwoDevicesOnOneDataRootShareThemAndPersistentOnesOutliveTheApp) {
  auto mine = Pasteboard::withName(kSlot, true);
  ASSERT_TRUE(mine->setPersistent(true));
  ASSERT_TRUE(mine->setData("record", kType));
  Pasteboard::withName("transient", true)->setData("t", kType);

  // A separate Device object on the same root. It finds even the pasteboard kept only in memory,
  // because the key is the resolved root path and not the object.
  std::shared_ptr<device::Device> other = device::Device::open(device_.root(), device::Device::ClockKind::virtualTime);
  auto theirs = Pasteboard::withName(*other, kSlot, false);
  ASSERT_TRUE(theirs);
  EXPECT_TRUE(theirs->isPersistent());
  EXPECT_EQ(theirs->dataForPasteboardType(kType), "record");
  EXPECT_EQ(Pasteboard::withName(*other, "transient", false)->dataForPasteboardType(kType), "t");
  theirs->setData("changed", kType);
  // The older handle reads the new value because it keeps no copy of the items.
  EXPECT_EQ(mine->dataForPasteboardType(kType), "changed");

  device::removeApp(*device_);
  device_.relaunch();
  EXPECT_EQ(Pasteboard::withName(kSlot, false)->dataForPasteboardType(kType), "changed");

  // No longer persistent: it stays in this process only.
  ASSERT_TRUE(Pasteboard::withName(kSlot, false)->setPersistent(false));
  // The other pasteboard was never persistent, so once this file is removed the directory is
  // empty; the data read next comes from the map.
  EXPECT_EQ(foundation::subpathsOfDirectory(device_->pasteboardsPath())->size(), 0u);
  EXPECT_EQ(Pasteboard::withName(kSlot, false)->dataForPasteboardType(kType), "changed");
}

TEST_F(PasteboardTest, NamesNeverLeaveTheDirectoryAndAJunkFileHoldsNothing) {
  const std::string odd = "../../escape/é name";
  auto pasteboard = Pasteboard::withName(odd, true);
  ASSERT_TRUE(pasteboard->setPersistent(true));
  // The first dot is at position 0 and becomes %2E, while later dots stay. Each '/' becomes %2F,
  // the two bytes of é become %C3%A9 and the space %20, so the whole name is one file directly in
  // the directory.
  EXPECT_EQ(foundation::subpathsOfDirectory(device_->pasteboardsPath()),
            std::vector<std::string>{"%2E.%2F..%2Fescape%2F%C3%A9%20name.pasteboard"});
  // Decoding the file name gives back the exact original name.
  EXPECT_EQ(Pasteboard::names(*device_), std::vector<std::string>{odd});

  ASSERT_TRUE(foundation::writeFileAtomically(device_->pasteboardsPath() / "junk.pasteboard", "\xff junk"));
  ::testing::internal::CaptureStderr();
  // The file's existence is enough for a handle; its content is first read by items().
  auto junk = Pasteboard::withName("junk", false);
  ASSERT_TRUE(junk);
  EXPECT_TRUE(junk->items().empty());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("corrupt pasteboard file"));
}

// Each case puts a damaged type between two good ones, to show that a bad entry does not take its
// neighbours with it.
TEST_F(PasteboardTest, ATypeThatIsNotUtf8ReadsAsAbsentAndTheOthersOutliveTheNextWrite) {
  const std::filesystem::path file = device_->pasteboardsPath() / "slot.pasteboard";
  const json good = json::binary({'r'});
  // The second case has a lead byte that announces three bytes but only one byte after it; the
  // third spends two bytes on a character that fits in one.
  const std::pair<const char*, std::string> cases[] = {
      {"invalid bytes", "\xff\xfe"},
      {"cut inside a character", "public.\xe6\x96"},
      {"an overlong form", "public\xc0\xaf"},
  };
  for (const auto& [name, type] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(foundation::writeDictionaryFile(
        file, {{"items", {{kType, good}, {type, json::binary({'x'})}, {"public.text", good}}}}));
    ::testing::internal::CaptureStderr();
    auto pasteboard = Pasteboard::withName("slot", false);
    ASSERT_TRUE(pasteboard);
    EXPECT_EQ(pasteboard->items(), (Items{{kType, "r"}, {"public.text", "r"}}));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("damaged entry \"items/"));
    EXPECT_THAT(log, HasSubstr("in pasteboard file " + file.string() +
                               " (text that is not valid UTF-8), reading it as absent\n"));
    // One line in all: withName only checks that the file exists, so items() makes the single read
    // that logs.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

    // Taken into this process and stored again: the good items stay, the damaged one is gone.
    ASSERT_TRUE(pasteboard->setPersistent(false));
    // Going through memory rewrites the file from the map, which never held the damaged entry.
    ASSERT_TRUE(pasteboard->setPersistent(true));
    EXPECT_EQ(foundation::readDictionaryFile(file, "test"),
              (json{{"items", {{kType, good}, {"public.text", good}}}}));
    Pasteboard::remove(*device_, "slot");
  }
}

// Runs once in memory and once with a file, since setData checks the type before it chooses
// between them.
TEST_F(PasteboardTest, ATypeThatIsNotUtf8IsRefused) {
  for (bool persistent : {false, true}) {
    SCOPED_TRACE(persistent);
    auto pasteboard = Pasteboard::withName(kSlot, true);
    ASSERT_TRUE(pasteboard->setPersistent(persistent));
    ASSERT_TRUE(pasteboard->setData("record", kType));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(pasteboard->setData("x", "public.\xff"));
    // The message must itself be valid UTF-8, so the byte 0xFF appears as the replacement
    // character, EF BF BD.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("pasteboard \"") + kSlot +
                  "\" refuses the type \"public.\xEF\xBF\xBD\" (text that is not valid UTF-8)\n");
    EXPECT_EQ(pasteboard->items(), (Items{{kType, "record"}}));
    // Removes the entry or file, so the next pass starts with a new pasteboard.
    Pasteboard::remove(*device_, kSlot);
  }
}

}  // namespace
}  // namespace ui
