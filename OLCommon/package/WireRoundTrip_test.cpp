// Whatever a wire struct holds comes back from its encoding unchanged, including which fields are
// set: an empty text that is set stays set, an unset field stays unset.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "OLCommon/package/OLEnvelope.h"
#include "OLCommon/package/OLTIdTracking.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/OLTResponse.h"
#include "OLCommon/package/testing/HexBytes.h"

namespace olcommon {
namespace {

using namespace std::string_literals;

// Writes the value, reads the bytes into a fresh struct and compares with ==, which covers the set
// flags as well as the values. The ASSERT lines leave only this helper, so after one failure the
// calling test still goes on to its next value; the trace names the value that failed.
template <typename Struct>
void expectRoundTrip(const Struct& value) {
  SCOPED_TRACE(value.description());
  foundation::Result<std::string> bytes = value.write();
  ASSERT_TRUE(bytes.ok()) << bytes.error().localizedDescription;
  Struct decoded;
  ASSERT_TRUE(decoded.read(bytes.value()).ok());
  EXPECT_TRUE(decoded == value) << decoded.description();
}

// All 256 byte values from 0x00 to 0xff, for a binary field. The counter is an int because a char
// could not reach the end value 256.
std::string everyByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(WireRoundTrip, KeepsEveryValueAndEverySetFlag) {
  expectRoundTrip(OLEnvelope());
  // The s suffix on the checksum keeps the text after its embedded zero byte; as a plain literal
  // it would end there.
  expectRoundTrip(OLEnvelope("V1.0", "5e9c0b27d4f81a3c6b70e2d9", std::string(64, 'a'),
                             std::numeric_limits<std::int32_t>::max(),
                             std::numeric_limits<std::int32_t>::min(), 0, everyByte(),
                             std::string(64, 'f'), "\xff\xfe not UTF-8 \0 inside"s, -1));
  OLEnvelope emptyEntity;
  emptyEntity.setEntity("");
  expectRoundTrip(emptyEntity);

  // The value field stays unset here, unlike the entry under the empty key below, whose text is
  // set but empty.
  OLTImprintValue withdrawn;
  withdrawn.setTs(std::numeric_limits<std::int64_t>::max());
  withdrawn.setGuid("g");
  OLTImprint imprint({{"defcon", OLTImprintValue("7", 1, "g1")},
                      {"ucc", withdrawn},
                      {"", OLTImprintValue("", 0, "")},
                      {"中文", OLTImprintValue("值", -5, "g2")}},
                     12, "0123456789abcdef0123456789abcdef");
  expectRoundTrip(imprint);
  expectRoundTrip(withdrawn);

  OLTResponse response(1, "", imprint);
  expectRoundTrip(response);
  OLTResponse withEmptyImprint;
  withEmptyImprint.setImprint(OLTImprint());
  expectRoundTrip(withEmptyImprint);

  // old_id is left unset, which must stay distinct from an old_id set to an empty text.
  OLTIdJournal firstSighting;
  firstSighting.setDomain("oid");
  firstSighting.setNew_id("x");
  firstSighting.setTs(3);
  expectRoundTrip(OLTIdTracking(
      {{"idfa", OLTIdSnapshot("a", 1, 1)}, {"oid", OLTIdSnapshot("x", 3, 20)}},
      {OLTIdJournal("idfa", "old", "a", 1), firstSighting, OLTIdJournal()}, "checksum"));
  OLTIdTracking journalsOnly;
  // An empty list that is set must come back set.
  journalsOnly.setJournals({});
  expectRoundTrip(journalsOnly);
}

TEST(WireRoundTrip, ReadingReplacesWhatTheStructHeld) {
  OLTResponse response(2, "old message", OLTImprint());
  // The bytes are one field and the end of the struct: type 08 (a 32-bit integer), field id 0001,
  // value 00000001, then the stop byte 00. The message and imprint held before are not in the
  // input, so they must end up unset.
  ASSERT_TRUE(response.read(testing::bytesFromHex("08 0001 00000001 00")).ok());
  EXPECT_EQ(response.resp_code(), 1);
  EXPECT_FALSE(response.msgIsSet());
  EXPECT_EQ(response.msg(), "");
  EXPECT_FALSE(response.imprintIsSet());
}

}  // namespace
}  // namespace olcommon
