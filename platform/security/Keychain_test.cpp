/*
 * Tests the keychain through its public operations and, where the stored form matters, through the
 * file itself. The fixture makes a new Keychain for each call, so what one call stores and another
 * returns has passed through the file. Damage is made by writing the file directly, either as junk
 * bytes or as a well-formed list with one bad entry. Several tests capture standard error, because
 * the log lines are part of what is promised.
 */
#include "platform/security/Keychain.h"

#include <sys/stat.h>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/AppRemoval.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FileSizeLimit.h"

namespace security {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;

// This item and the next share a service and differ in account, so a query by service finds both
// and one by account finds a single item.
const KeychainItem kSignature{"com.Mirrowan.Brenvik", "olSignature", Accessibility::afterFirstUnlock, "sig"};
const KeychainItem kUdid{"com.Mirrowan.Brenvik", "olOidStr", Accessibility::afterFirstUnlock, "udid"};

class KeychainTest : public ::testing::Test {
 protected:
  Keychain keychain() const { return Keychain(*device_); }

  device::testing::TemporaryDevice device_;
};

// Walks one keychain through its states: empty, two items, one changed, one deleted. The steps
// build on each other, so their order matters.
TEST_F(KeychainTest, AddCopyUpdateAndDeleteAnswerThePlatformsStatusCodes) {
  Keychain chain = keychain();
  EXPECT_EQ(chain.copyMatching({}).status, errSecItemNotFound);
  EXPECT_EQ(chain.add(kSignature), errSecSuccess);
  EXPECT_EQ(chain.add(kUdid), errSecSuccess);
  // Level and data differ from the stored item, yet it is a duplicate: only service and account
  // are compared.
  EXPECT_EQ(chain.add({kSignature.service, kSignature.account, Accessibility::always, "other"}), errSecDuplicateItem);

  KeychainMatch one = chain.copyMatching({kSignature.service, "olOidStr"});
  EXPECT_EQ(one.status, errSecSuccess);
  EXPECT_EQ(one.items, std::vector<KeychainItem>{kUdid});
  // Without an account the query returns both items, in the order they were added.
  EXPECT_EQ(chain.copyMatching({kSignature.service, std::nullopt}).items, (std::vector<KeychainItem>{kSignature, kUdid}));
  EXPECT_EQ(chain.copyMatching({"other.service", std::nullopt}).status, errSecItemNotFound);

  // A query by account alone also selects items for a change, and both the level and the data are
  // replaced.
  EXPECT_EQ(chain.update({std::nullopt, "olSignature"}, {Accessibility::always, "sig2"}), errSecSuccess);
  EXPECT_EQ(chain.copyMatching({std::nullopt, "olSignature"}).items.at(0),
            (KeychainItem{kSignature.service, "olSignature", Accessibility::always, "sig2"}));
  EXPECT_EQ(chain.update({std::nullopt, "missing"}, {std::nullopt, "x"}), errSecItemNotFound);

  EXPECT_EQ(chain.deleteItems({std::nullopt, "olSignature"}), errSecSuccess);
  // The same deletion again finds nothing, which shows the first one reached the file.
  EXPECT_EQ(chain.deleteItems({std::nullopt, "olSignature"}), errSecItemNotFound);
  EXPECT_EQ(chain.copyMatching({}).items, std::vector<KeychainItem>{kUdid});
}

TEST_F(KeychainTest, ItemsLiveInAnOwnerOnlyFileThatOutlivesRelaunchAndRemoval) {
  // The length 2 is given because a string built from the bare literal would stop at the zero byte
  // and be empty. The data thus checks that zero and control bytes survive storage.
  ASSERT_EQ(keychain().add({"svc", "acct", Accessibility::whenUnlocked, std::string("\0\x01", 2)}), errSecSuccess);
  struct stat status {};
  ASSERT_EQ(::stat(keychain().file().c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(keychain().file().string().starts_with(device_->sandboxPath().string()));

  device_.relaunch();
  device::removeApp(*device_);
  device_.relaunch();
  EXPECT_EQ(keychain().copyMatching({}).items,
            (std::vector<KeychainItem>{{"svc", "acct", Accessibility::whenUnlocked, std::string("\0\x01", 2)}}));
}

// Covers two kinds of trouble: a write that fails, after which the old bytes must still be there,
// and a file that cannot be read as a keychain.
TEST_F(KeychainTest, AFailedWriteKeepsTheOldFileAndJunkReadsAsEmpty) {
  ASSERT_EQ(keychain().add(kSignature), errSecSuccess);
  const std::optional<std::string> before = foundation::readFile(keychain().file());
  {
    // Eight bytes are too few for a file with two items, so the write fails. The inner block
    // confines the limit to this one add.
    foundation::testing::FileSizeLimit limit(8);
    EXPECT_EQ(keychain().add(kUdid), errSecIO);
  }
  EXPECT_EQ(foundation::readFile(keychain().file()), before);
  EXPECT_EQ(keychain().copyMatching({}).items, std::vector<KeychainItem>{kSignature});

  ASSERT_TRUE(foundation::writeFileAtomically(keychain().file(), "\xa1junk that is not a keychain"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(keychain().copyMatching({}).status, errSecItemNotFound);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("corrupt keychain file"));
  // The junk counts as an empty list, so the new file holds this item alone; the signature added
  // earlier is not recovered.
  EXPECT_EQ(keychain().add(kUdid), errSecSuccess);
  EXPECT_EQ(keychain().copyMatching({}).items, std::vector<KeychainItem>{kUdid});
}

// Repeats the stored form that Keychain.cpp writes with a function private to that file, so a
// change to the format has to be made in both places.
json stored(const KeychainItem& item) {
  return {{"service", item.service},
          {"account", item.account},
          {"accessibility", accessibilityName(item.accessibility)},
          {"data", json::binary(std::vector<std::uint8_t>(item.data.begin(), item.data.end()))}};
}

TEST_F(KeychainTest, AnItemWithTextThatIsNotUtf8ReadsAsAbsentAndTheOthersOutliveTheNextWrite) {
  const KeychainItem kNew{"com.Mirrowan.Brenvik", "olIDFA", Accessibility::always, "new"};
  const std::string bad = "\xff\xfe";
  // An otherwise good item with one extra key whose bytes are not UTF-8. It has the same service
  // and account as the intact kUdid stored after it, so reading both would show as a double.
  json withBadKey = stored(kUdid);
  withBadKey[bad] = 1;
  auto item = [](const std::string& service, const std::string& account, const std::string& accessibility) {
    return json{
        {"service", service}, {"account", account}, {"accessibility", accessibility}, {"data", json::binary({1})}};
  };
  // Each case breaks the text in one place and in a different way: 0xff and 0xfe occur nowhere in
  // UTF-8, c0 af is an overlong form of '/', and ed a0 80 encodes a surrogate.
  const std::pair<const char*, json> cases[] = {
      {"service", item(bad, "a", "always")},
      {"account", item("s", "olOid\xc0\xaf", "always")},
      {"accessibility", item("s", "a", "always\xed\xa0\x80")},
      {"a key of the item", withBadKey},
  };
  for (const auto& [name, damaged] : cases) {
    SCOPED_TRACE(name);
    // The damaged entry stands between two good ones, at index 1, so the test sees that reading
    // goes on after it and that the log names the right position.
    ASSERT_TRUE(foundation::writeDictionaryFile(
        keychain().file(), {{"genericPasswords", json::array({stored(kSignature), damaged, stored(kUdid)})}}));
    const std::string damagedLine = "damaged entry \"genericPasswords[1]\" in keychain file " +
                                    keychain().file().string() +
                                    " (text that is not valid UTF-8), reading it as absent\n";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(keychain().copyMatching({}).items, (std::vector<KeychainItem>{kSignature, kUdid}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), damagedLine);

    ::testing::internal::CaptureStderr();
    // add reads the file before it writes, so the damaged entry is logged once more here; the list
    // then written no longer has it.
    EXPECT_EQ(keychain().add(kNew), errSecSuccess);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), damagedLine);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(keychain().copyMatching({}).items, (std::vector<KeychainItem>{kSignature, kUdid, kNew}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the write left the damaged item out";
  }
}

TEST_F(KeychainTest, AnItemWithTextThatIsNotUtf8IsRefused) {
  ASSERT_EQ(keychain().add(kSignature), errSecSuccess);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(keychain().add({"svc\xff", "acct", Accessibility::always, "x"}), errSecParam);
  // The first two bytes of a three-byte character: text cut short is refused just like a byte that
  // is never valid.
  EXPECT_EQ(keychain().add({"svc", "\xe6\x96", Accessibility::always, "x"}), errSecParam);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The bad byte 0xff appears in the log as ef bf bd, the replacement character U+FFFD.
  EXPECT_THAT(log, HasSubstr("keychain refuses an item whose service or account is not valid UTF-8: "
                             "service \"svc\xEF\xBF\xBD\" account \"acct\"\n"));
  // Two refusals, one line each.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  EXPECT_EQ(keychain().copyMatching({}).items, std::vector<KeychainItem>{kSignature});
}

}  // namespace
}  // namespace security
