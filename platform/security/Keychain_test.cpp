#include "platform/security/Keychain.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/AppRemoval.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FileSizeLimit.h"

namespace security {
namespace {

using ::testing::HasSubstr;

const KeychainItem kSignature{"com.Mirrowan.Brenvik", "olSignature", Accessibility::afterFirstUnlock, "sig"};
const KeychainItem kUdid{"com.Mirrowan.Brenvik", "olOidStr", Accessibility::afterFirstUnlock, "udid"};

class KeychainTest : public ::testing::Test {
 protected:
  Keychain keychain() const { return Keychain(*device_); }

  device::testing::TemporaryDevice device_;
};

TEST_F(KeychainTest, AddCopyUpdateAndDeleteAnswerThePlatformsStatusCodes) {
  Keychain chain = keychain();
  EXPECT_EQ(chain.copyMatching({}).status, errSecItemNotFound);
  EXPECT_EQ(chain.add(kSignature), errSecSuccess);
  EXPECT_EQ(chain.add(kUdid), errSecSuccess);
  EXPECT_EQ(chain.add({kSignature.service, kSignature.account, Accessibility::always, "other"}), errSecDuplicateItem);

  KeychainMatch one = chain.copyMatching({kSignature.service, "olOidStr"});
  EXPECT_EQ(one.status, errSecSuccess);
  EXPECT_EQ(one.items, std::vector<KeychainItem>{kUdid});
  EXPECT_EQ(chain.copyMatching({kSignature.service, std::nullopt}).items, (std::vector<KeychainItem>{kSignature, kUdid}));
  EXPECT_EQ(chain.copyMatching({"other.service", std::nullopt}).status, errSecItemNotFound);

  EXPECT_EQ(chain.update({std::nullopt, "olSignature"}, {Accessibility::always, "sig2"}), errSecSuccess);
  EXPECT_EQ(chain.copyMatching({std::nullopt, "olSignature"}).items.at(0),
            (KeychainItem{kSignature.service, "olSignature", Accessibility::always, "sig2"}));
  EXPECT_EQ(chain.update({std::nullopt, "missing"}, {std::nullopt, "x"}), errSecItemNotFound);

  EXPECT_EQ(chain.deleteItems({std::nullopt, "olSignature"}), errSecSuccess);
  EXPECT_EQ(chain.deleteItems({std::nullopt, "olSignature"}), errSecItemNotFound);
  EXPECT_EQ(chain.copyMatching({}).items, std::vector<KeychainItem>{kUdid});
}

TEST_F(KeychainTest, ItemsLiveInAnOwnerOnlyFileThatOutlivesRelaunchAndRemoval) {
  ASSERT_EQ(keychain().add({"svc", "acct", Accessibility::whenUnlocked, std::string("\0\x01", 2)}), errSecSuccess);
  struct stat status {};
  ASSERT_EQ(::stat(keychain().file().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(keychain().file().string().starts_with(device_->sandboxPath().string()));

  device_.relaunch();
  device::removeApp(*device_);
  device_.relaunch();
  EXPECT_EQ(keychain().copyMatching({}).items,
            (std::vector<KeychainItem>{{"svc", "acct", Accessibility::whenUnlocked, std::string("\0\x01", 2)}}));
}

TEST_F(KeychainTest, AFailedWriteKeepsTheOldFileAndJunkReadsAsEmpty) {
  ASSERT_EQ(keychain().add(kSignature), errSecSuccess);
  const std::optional<std::string> before = foundation::readFile(keychain().file());
  {
    foundation::testing::FileSizeLimit limit(8);
    EXPECT_EQ(keychain().add(kUdid), errSecIO);
  }
  EXPECT_EQ(foundation::readFile(keychain().file()), before);
  EXPECT_EQ(keychain().copyMatching({}).items, std::vector<KeychainItem>{kSignature});

  ASSERT_TRUE(foundation::writeFileAtomically(keychain().file(), "\xa1junk that is not a keychain"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(keychain().copyMatching({}).status, errSecItemNotFound);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("corrupt keychain file"));
  EXPECT_EQ(keychain().add(kUdid), errSecSuccess);
  EXPECT_EQ(keychain().copyMatching({}).items, std::vector<KeychainItem>{kUdid});
}

}  // namespace
}  // namespace security
