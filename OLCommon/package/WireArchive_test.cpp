// Archiving wire structs in the keyed-archive form: each set field under its field name, only
// stored fields restored, and stored values of the wrong kind taken as absent.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "OLCommon/package/OLEnvelope.h"
#include "OLCommon/package/OLTIdTracking.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/OLTResponse.h"
#include "platform/foundation/KeyedArchive.h"

namespace olcommon {
namespace {

using nlohmann::json;

// Takes the value through the archive's serialised data, not just through the dictionary. The
// comparison covers the set marks as well as the values, so a field that was set to an empty text
// and comes back unset fails here.
template <typename Struct>
void expectArchiveRoundTrip(const Struct& value) {
  SCOPED_TRACE(value.description());
  std::optional<json> dictionary =
      foundation::unarchivedObject(foundation::archivedData(value.encodeWithCoder()));
  // Must stop here on failure, as the next line dereferences the optional. It leaves only this
  // helper; the calling test goes on with its next value.
  ASSERT_TRUE(dictionary);
  Struct restored = Struct::initWithCoder(*dictionary);
  EXPECT_TRUE(restored == value) << restored.description();
}

TEST(WireArchive, RestoresExactlyTheFieldsThatWereSet) {
  // The entity holds each byte value once, including zero and sequences that are not valid UTF-8,
  // so it survives only if it is kept as data rather than as text.
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  expectArchiveRoundTrip(OLEnvelope("V1.0", "k", "s", std::numeric_limits<std::int32_t>::min(), 2,
                                    3, everyByte, "g", "c", 1));
  expectArchiveRoundTrip(OLEnvelope());

  // The text of this entry is never set and has to stay unset after restoring, while msg below is
  // set to an empty text and has to stay set.
  OLTImprintValue withdrawn;
  withdrawn.setTs(std::numeric_limits<std::int64_t>::max());
  withdrawn.setGuid("g");
  expectArchiveRoundTrip(
      OLTResponse(1, "", OLTImprint({{"ucc", withdrawn}, {"defcon", OLTImprintValue("2", -1, "")}},
                                    7, "c")));
  OLTResponse codeOnly;
  codeOnly.setResp_code(2);
  expectArchiveRoundTrip(codeOnly);

  // The constructor is given an empty old_id, so the field is unset afterwards to get an entry
  // that lacks it.
  OLTIdJournal withoutOldId("idfa", "", "x", 5);
  withoutOldId.unsetOld_id();
  expectArchiveRoundTrip(withoutOldId);
  expectArchiveRoundTrip(OLTIdTracking({{"idfa", OLTIdSnapshot("x", 5, 1)}},
                                       {withoutOldId, OLTIdJournal("idfa", "w", "x", 6)},
                                       "checksum"));
}

TEST(WireArchive, StoresEachSetFieldUnderItsName) {
  OLTIdJournal withoutOldId("idfa", "", "x", 5);
  withoutOldId.unsetOld_id();
  EXPECT_EQ(withoutOldId.encodeWithCoder(), json({{"domain", "idfa"}, {"new_id", "x"}, {"ts", 5}}));

  OLEnvelope envelope;
  envelope.setSerial_num(3);
  // The explicit length 2 keeps the leading zero byte, at which a plain C string would end.
  envelope.setEntity(std::string("\x00\xff", 2));
  EXPECT_EQ(envelope.encodeWithCoder(),
            json({{"serial_num", 3}, {"entity", json::binary({0x00, 0xff})}}));

  OLTResponse response(1, "ok", OLTImprint({{"a", OLTImprintValue("1", 2, "g")}}, 3, "c"));
  EXPECT_EQ(response.encodeWithCoder(),
            json::parse(R"({"resp_code":1,"msg":"ok","imprint":{"property":)"
                        R"({"a":{"value":"1","ts":2,"guid":"g"}},"version":3,"checksum":"c"}})"));
}

TEST(WireArchive, ValuesOfTheWrongKindAreAbsent) {
  const json wrongKinds = {
      {"resp_code", "1"},
      {"msg", 5},
      {"imprint", json::array()},
  };
  EXPECT_EQ(OLTResponse::initWithCoder(wrongKinds), OLTResponse());
  // An array or a null has no field names to look up, so nothing is restored and the result equals
  // a default struct.
  EXPECT_EQ(OLTResponse::initWithCoder(json::array({1})), OLTResponse());
  EXPECT_EQ(OLTResponse::initWithCoder(json(nullptr)), OLTResponse());

  // Each value just misses its field: data where a text belongs, a fraction for an integer, and
  // 2147483648, one more than a 32-bit field can hold.
  const json outOfRange = {
      {"identity", json::binary({0x78})},
      {"ts", 1.5},
      {"version", std::int64_t{1} << 31},
  };
  EXPECT_EQ(OLTIdSnapshot::initWithCoder(outOfRange), OLTIdSnapshot());
  // This number is stored as unsigned, so the decoder compares it with the 64-bit signed maximum
  // before converting; a bare cast would have turned it into -1.
  EXPECT_EQ(OLTImprintValue::initWithCoder({{"ts", std::numeric_limits<std::uint64_t>::max()}}),
            OLTImprintValue());
  EXPECT_EQ(OLEnvelope::initWithCoder({{"entity", "text, not data"}}), OLEnvelope());

  // Unsuitable entries are dropped one by one: "oid" goes from the map, 7 and "x" go from the
  // list, and the good neighbours are kept.
  const json someEntriesWrong = {
      {"snapshots", {{"idfa", {{"identity", "x"}}}, {"oid", "x"}}},
      {"journals", json::array({{{"domain", "idfa"}}, 7, "x"})},
  };
  OLTIdTracking tracking = OLTIdTracking::initWithCoder(someEntriesWrong);
  ASSERT_EQ(tracking.snapshots().size(), 1u);
  EXPECT_EQ(tracking.snapshots().at("idfa").identity(), "x");
  ASSERT_EQ(tracking.journals().size(), 1u);
  EXPECT_EQ(tracking.journals()[0].domain(), "idfa");
}

}  // namespace
}  // namespace olcommon
