/*
 * Checks that values survive the round trip through archivedData and unarchivedObject, and that
 * foreign or damaged bytes give nothing, a log line and no exception. The tests build false
 * envelopes with a raw CBOR encoder. Log output is read from standard error, so each capture is
 * closed before the next one opens.
 */
#include "platform/foundation/KeyedArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>


namespace foundation {
namespace {

using nlohmann::json;

// Encodes a value as plain CBOR without going through archivedData, so a test can write an
// envelope with a wrong marker, version or extra key.
std::string cbor(const json& value) {
  std::vector<std::uint8_t> bytes = json::to_cbor(value);
  return std::string(bytes.begin(), bytes.end());
}

TEST(KeyedArchiveTest, EveryKindOfValueRoundTrips) {
  const std::vector<json> values = {
      true,
      -9223372036854775807 - 1,
      18446744073709551615u,
      0.1,
      1712345678.25,  // a date: seconds since 1970
      "新版本来啦~",
      json::binary({0, 1, 0xff}),
      json::array({1, "two", json::array()}),
      {{"OpenUDID", "0123456789abcdef0123456789abcdef01234567"}, {"OpenUDID_createdTS", 1.7e9}, {"nested", {{"n", nullptr}}}},
      json::object(),
  };
  for (const json& value : values) {
    SCOPED_TRACE(value.dump());
    std::optional<json> back = unarchivedObject(archivedData(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
    // Equality of json numbers crosses number types, so 1 equals 1.0; the type check catches an
    // integer that came back as a floating-point number.
    EXPECT_EQ(back->type(), value.type());
  }
  EXPECT_EQ(unarchivedObject(archivedData(nullptr)), std::nullopt);
}

TEST(KeyedArchiveTest, AnyOtherBytesGiveNothing) {
  const std::string archive = archivedData({{"a", 1}});
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += '\x81';  // arrays nested far beyond the bound
  // Each 0x81 opens a CBOR array of one element, so this final integer 1 completes well-formed
  // input, refused without recursing 100000 levels.
  deep += '\x01';
  const std::vector<std::string> junk = {
      "",
      "\xff",
      "not an archive at all",
      archive.substr(0, archive.size() - 1),
      archive + "x",
      cbor({{"a", 1}}),
      cbor({{"archiver", "brenvik.keyed-archive"}, {"version", 2}, {"root", 1}}),
      cbor({{"archiver", "other"}, {"version", 1}, {"root", 1}}),
      cbor({{"archiver", "brenvik.keyed-archive"}, {"version", 1}, {"root", 1}, {"extra", 0}}),
      cbor(json::array({"brenvik.keyed-archive", 1, 1})),
      "\xa3\x01\x02\x03\x04\x05\x06",  // a map with integer keys
      deep,
      std::string(kMaxArchiveSize + 1, '\0'),
  };
  for (size_t i = 0; i < junk.size(); ++i) {
    SCOPED_TRACE(i);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(unarchivedObject(junk[i]), std::nullopt);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::StartsWith("cannot unarchive " + std::to_string(junk[i].size()) +
                                      " bytes: not a keyed archive"));
  }
  // The encoder writes string bytes unchecked, so the envelope is right and only the text inside
  // the root is bad.
  const std::string invalidText =
      cbor({{"archiver", "brenvik.keyed-archive"}, {"version", 1}, {"root", {{"id", "\xff\xfe"}}}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(unarchivedObject(invalidText), std::nullopt);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("(text that is not valid UTF-8)"));

  std::mt19937 random(2024);
  ::testing::internal::CaptureStderr();
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = archive;
    bytes[random() % bytes.size()] = static_cast<char>(random());
    // A changed byte may still leave a valid archive, so the result is not checked, only that
    // nothing is thrown.
    EXPECT_NO_THROW(unarchivedObject(bytes));
  }
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace foundation
