// Digests, Base64, URL coding, JSON, AES and deflate against known answers and junk.

#include <zlib.h>

#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"

namespace olcommon {
namespace {

// Checks the byte and text codings of OLUtils against fixed answers, then gives them input they
// must refuse or tolerate. The AES vectors pass through fromHex, are run in both directions, and
// one of them is then cut short and damaged. Refusal shows as an empty optional, which these tests
// keep apart from an empty string. There is no fixture, but the deflate calls reuse one stream per
// thread, so the order of levels decides which of its paths run.
std::string fromHex(std::string_view hex) {
  std::string bytes;
  // The bound leaves out an odd last digit: "abc" gives the single byte 0xab. std::stoi throws on
  // a pair without hex digits.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

constexpr const char* kTestKey = "0123456789abcdef";

TEST(OLUtilsCodingTest, DigestsAndHexMatchKnownAnswers) {
  EXPECT_EQ(OLUtils::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // Empty text gives empty text here, not the digest of zero bytes.
  EXPECT_EQ(OLUtils::md5(""), "");
  EXPECT_EQ(OLUtils::bytesToHexString(OLUtils::md5DataWithData("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(OLUtils::md5BytesWithString("abc")[15], 0x72);
  // The explicit length matters: the literal starts with a zero byte, so without it the string
  // would be empty.
  EXPECT_EQ(OLUtils::bytesToHexString(std::string("\x00\xff\x10", 3)), "00ff10");
}

TEST(OLUtilsCodingTest, AESMatchesTheOpensslCommandWithTheFixedVector) {
  // printf 'Brenvik envelope body' | openssl enc -aes-128-cbc -K 3031...6566 -iv 3e71c2095ad41866b02f9c47e5138a6d
  struct Case {
    std::string plain;
    const char* cipherHex;
  };
  // PKCS#7 padding adds 1 to 16 bytes, so 21 bytes become 32, empty input becomes one block of 16,
  // and a full block of 16 becomes 32.
  const Case cases[] = {
      {"Brenvik envelope body", "2a562899045be16750d7bac2c19ac344b7902ebe6580b7769935ea7f8e60f6df"},
      {"", "0acdd870515038509bafb26f0d1287fc"},
      {"0123456789abcdef", "3e1644a3dcad17fe97f09046876f3600816f871063dd462125db7a0bb546263f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OLUtils::AES128EncryptData(c.plain, kTestKey), fromHex(c.cipherHex)) << c.plain;
    EXPECT_EQ(OLUtils::AES128DecryptData(fromHex(c.cipherHex), kTestKey), c.plain) << c.plain;
  }
}

TEST(OLUtilsCodingTest, AESRefusesKeysOfAnotherLengthAndDamagedCiphertext) {
  const std::string cipher = fromHex("2a562899045be16750d7bac2c19ac344b7902ebe6580b7769935ea7f8e60f6df");
  for (std::string_view key : {std::string_view(""), std::string_view("0123456789abcde"),
                               std::string_view("0123456789abcdef0"), std::string_view(kTestKey, 8)}) {
    EXPECT_FALSE(OLUtils::AES128EncryptData("data", key)) << key.size();
    EXPECT_FALSE(OLUtils::AES128DecryptData(cipher, key)) << key.size();
  }
  // 31 bytes are one short of two blocks, and empty input lacks even the padding block that
  // encryption writes.
  EXPECT_FALSE(OLUtils::AES128DecryptData(cipher.substr(0, 31), kTestKey));
  EXPECT_FALSE(OLUtils::AES128DecryptData("", kTestKey));
  std::string badPadding = cipher;
  // One changed bit in a ciphertext block scrambles that whole block when decrypted, so the
  // padding at its end no longer holds.
  badPadding[31] ^= 0x55;
  EXPECT_FALSE(OLUtils::AES128DecryptData(badPadding, kTestKey));
}

TEST(OLUtilsCodingTest, DeflateGivesAStreamThatUncompressReads) {
  std::string body;
  for (int i = 0; i < 2000; ++i) body += "{\"event\":" + std::to_string(i % 7) + "}";
  // Default, stored and best compression; each change of level makes the thread's stream start
  // anew.
  for (int level : {-1, 0, 9}) {
    std::optional<std::string> stream = OLUtils::deflatedDataPrefixedWith("", level, body);
    ASSERT_TRUE(stream) << level;
    std::string inflated(body.size(), '\0');
    // Goes in as the room available and comes back as the number of bytes written.
    uLongf length = inflated.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                         reinterpret_cast<const Bytef*>(stream->data()), stream->size()),
              Z_OK);
    EXPECT_EQ(inflated.substr(0, length), body);
  }
  std::optional<std::string> prefixed = OLUtils::deflatedDataPrefixedWith("PRE", -1, "x");
  ASSERT_TRUE(prefixed);
  EXPECT_EQ(prefixed->substr(0, 3), "PRE");
  // The prefix stays outside the compressed stream. Both calls use the default level, so the
  // second one resets the stream that the first one set up.
  EXPECT_EQ(prefixed->substr(3), OLUtils::deflatedData("x").value());
  EXPECT_FALSE(OLUtils::deflatedDataPrefixedWith("", 42, body));
}

TEST(OLUtilsCodingTest, Base64DecodingSkipsCharactersOutsideTheAlphabet) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  // Skipped characters don't count: "Q*n!J-l." reads as "QnJl". Padding is optional, as "QQ" holds
  // 12 bits and gives one byte. A single letter left after the full groups, as in "QUJDR", holds
  // only 6 bits and fails the whole text.
  const Case cases[] = {
      {"QnJlbnZpaw==", "Brenvik"},
      {"QnJl\nbnZp aw==", "Brenvik"},
      {"Q*n!J-l.", "Bre"},
      {"", ""},
      {"====", ""},
      {"QQ", "A"},
      {"QUI", "AB"},
      {"Q", std::nullopt},
      {"QUJDR", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OLUtils::decodeBase64(c.text), c.bytes) << c.text;
  const std::string binary("\x00\x01\xfe\xff", 4);
  EXPECT_EQ(OLUtils::decodeBase64(OLUtils::encodeBase64(binary)), binary);
}

TEST(OLUtilsCodingTest, JSONTextAndValuesAndJunk) {
  // Keys come out sorted and slashes escaped.
  EXPECT_EQ(OLUtils::JSONFragment({{"b", 1}, {"a", "x/y"}}), R"({"a":"x\/y","b":1})");
  EXPECT_FALSE(OLUtils::JSONFragment(nullptr));
  EXPECT_FALSE(OLUtils::JSONFragment("text"));
  EXPECT_FALSE(OLUtils::JSONFragment({{"bad", std::string("\xff")}}));
  EXPECT_FALSE(OLUtils::JSONFragment({{"data", nlohmann::json::binary({1, 2})}}));

  EXPECT_EQ(OLUtils::JSONValue(R"({"a":[1,2]})"), (nlohmann::json{{"a", {1, 2}}}));
  // "12" and a quoted text are valid JSON, yet refused because the top level must be an object or
  // array.
  for (const char* junk : {"", "{", "12", "\"text\"", "{\"a\":}", "[1,]"}) EXPECT_FALSE(OLUtils::JSONValue(junk)) << junk;
  // The brackets balance, so only the depth of 2000 can cause the refusal.
  std::string deep(2000, '[');
  EXPECT_FALSE(OLUtils::JSONValue(deep + std::string(2000, ']')));
}

TEST(OLUtilsCodingTest, URLCodingEscapesReservedCharactersAndReadsEscapesBack) {
  const std::string reserved = "!*'\"();:@&=+$,/?%#[] a-b_c.d~é";
  const std::string encoded = OLUtils::urlEncode(reserved);
  // A space becomes %20, not a plus sign, and é becomes two escapes, one for each of its UTF-8
  // bytes.
  EXPECT_EQ(encoded, "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20a-b_c.d~%C3%A9");
  EXPECT_EQ(OLUtils::urlDecode(encoded), reserved);
  // Broken escapes stay as they are: "zz" isn't hex, and "%4" ends too early.
  EXPECT_EQ(OLUtils::urlDecode("100%zz%4"), "100%zz%4");
  EXPECT_EQ(OLUtils::urlEncode(""), "");
  EXPECT_EQ(OLUtils::urlDecode(""), "");
}

}  // namespace
}  // namespace olcommon
