/*
 * Checks the key derivation on literal values, then the cipher and the stored check word against a
 * test device's settings cache. The stored-key tests count how often clearRows runs, since that
 * call is what costs a user the cached rows.
 */
#include "OLCommon/OLStoreCipher.h"

#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/testing/LibraryTest.h"

namespace olcommon {
namespace {

TEST(OLStoreCipherKey, EightCharactersFromTheSecondWithDigitsTurnedAndThenReversed) {
  struct Case {
    std::string deviceValue;
    std::optional<std::string> key;
  };
  // In the third case the leading minus is skipped and 9a1b-c5d remains: 9 turns to 1, 1 to 9 and
  // 5 stays 5, while letters and the inner minus are kept.
  const std::vector<Case> cases = {
      {"x0123456789", "09876543" "34567890"},  // 0 stays 0, 3 becomes 7
      {"Aabcdefghij", "abcdefgh" "hgfedcba"},
      {"-9a1b-c5dZZ", "1a9b-c5d" "d5c-b9a1"},
      {"123456789", "87654321" "12345678"},
      {"12345678", std::nullopt},  // under 9 characters: no key material
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OLStoreCipher::columnKey(c.deviceValue), c.key) << c.deviceValue;
}

class OLStoreCipherTest : public testing::LibraryTest {
 protected:
  int clears_ = 0;
  void check() {
    OLStoreCipher::checkStoredKey([this] { ++clears_; });
  }
};

TEST_F(OLStoreCipherTest, TextRoundTripsUnderTheDeviceKeyAndNothingElseDecrypts) {
  std::optional<OLStoreCipher> cipher = OLStoreCipher::current();
  ASSERT_TRUE(cipher);
  std::optional<std::string> sealed = cipher->encrypt("{\"a\":\"it's 100%\\n\"}");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(cipher->decrypt(*sealed), "{\"a\":\"it's 100%\\n\"}");
  EXPECT_EQ(cipher->decrypt(""), "");
  EXPECT_EQ(cipher->decrypt("not base64 ciphertext"), "");
  // Thirteen characters are enough for a key, so the empty result below comes from a different key
  // and not from a missing cipher.
  OLConfigureCache::setObject("zz98765432109", "olDBKey");
  EXPECT_EQ(OLStoreCipher::current()->decrypt(*sealed), "");
}

TEST_F(OLStoreCipherTest, AFirstOpenStoresTheOpenUDIDAndTheCheckWordAndTheNextKeepsThem) {
  check();
  EXPECT_EQ(clears_, 1) << "nothing stored yet: rows that no key can read are cleared";
  EXPECT_EQ(OLConfigureCache::textWithKey("olDBKey"), OLUtils::openUDIDString());
  EXPECT_EQ(OLStoreCipher::current()->decrypt(OLConfigureCache::textWithKey("olAESMsg").value_or("")), "ostrel+");
  // Value and word now match, so this call returns before it clears or stores anything.
  check();
  EXPECT_EQ(clears_, 1);
}

TEST_F(OLStoreCipherTest, AChangedDeviceValueClearsTheRowsAndStoresTheKeyAnew) {
  check();
  // Long enough to give a key, but one that does not open the stored word.
  OLConfigureCache::setObject("somebody-else-value", "olDBKey");
  check();
  EXPECT_EQ(clears_, 2);
  EXPECT_EQ(OLConfigureCache::textWithKey("olDBKey"), OLUtils::openUDIDString());
  EXPECT_EQ(OLStoreCipher::current()->decrypt(OLConfigureCache::textWithKey("olAESMsg").value_or("")), "ostrel+");
}

TEST_F(OLStoreCipherTest, AShortDeviceValueGivesNoCipher) {
  // The OpenUDID steps in only for an empty value, not for one that is too short.
  OLConfigureCache::setObject("short", "olDBKey");
  EXPECT_FALSE(OLStoreCipher::current());
}

}  // namespace
}  // namespace olcommon
