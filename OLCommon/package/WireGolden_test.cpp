// The binary encoding of every wire struct, byte for byte, worked out by hand from the protocol:
// a field is its type (08 i32, 0a i64, 0b string or bytes, 0c struct, 0d map, 0f list), its id
// (two bytes) and its value; integers are big-endian, strings and containers carry a four-byte
// count, maps their key and value types first, lists their element type; 00 ends a struct.
#include <cstdint>
#include <functional>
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

using testing::bytesFromHex;
using testing::hexFromBytes;

// Tells whether a case also checks the writer; the reader is checked in either direction.
enum class Direction {
  both,      // write() gives exactly these bytes, and they read back as the value
  readOnly,  // the bytes read as the value (what a server or an older writer may send)
};

// The two functions hide the struct's type, so cases for different structs fit into one array.
struct GoldenCase {
  std::string name;
  std::string hex;
  Direction direction;
  std::function<foundation::Result<std::string>()> write;
  std::function<::testing::AssertionResult(std::string_view)> readsAsValue;
};

// Builds a case from a value and its expected bytes. The closures hold their own copies of the
// value, since they are called after this function has returned.
template <typename Struct>
GoldenCase golden(std::string name, Struct value, std::string hex,
                  Direction direction = Direction::both) {
  auto readsAsValue = [value](std::string_view bytes) -> ::testing::AssertionResult {
    Struct decoded;
    foundation::Result<void> status = decoded.read(bytes);
    if (!status) return ::testing::AssertionFailure() << status.error().localizedDescription;
    // Equality includes the set marks, so a resp_code that was skipped must come back unset; a
    // field set to 0 would not match.
    if (!(decoded == value)) {
      return ::testing::AssertionFailure()
             << "read " << decoded.description() << ", expected " << value.description();
    }
    return ::testing::AssertionSuccess();
  };
  return {std::move(name), std::move(hex), direction, [value] { return value.write(); },
          readsAsValue};
}

// Only field 1 is set, so code 1 encodes as 08 0001 00000001 and the stop marker 00.
OLTResponse responseWithCode(std::int32_t code) {
  OLTResponse response;
  response.setResp_code(code);
  return response;
}

// The map is set but has no entries, so it is still written: 0d 0001, the key and value types 0b
// 0c, and a count of 0. One 00 then ends the imprint and a second one ends the response.
OLTResponse responseWithEmptyImprint() {
  OLTImprint imprint;
  imprint.setProperty({});
  OLTResponse response = responseWithCode(1);
  response.setImprint(imprint);
  return response;
}

// Leaves out field 1. The ts of -1 becomes eight ff bytes, and the empty guid is still written as
// a field with length 0 because it was set.
OLTImprintValue valueWithoutText() {
  OLTImprintValue value;
  value.setTs(-1);
  value.setGuid("");
  return value;
}

OLEnvelope envelopeWithCodex(std::int32_t codex) {
  // The entity needs its explicit length, as its first byte is zero. The time 1600000000 is
  // 5f5e1000 in the expected bytes.
  return OLEnvelope("V1.0", "k", "s", 1, 1600000000, 3, std::string("\x00\xff", 2), "g", "c", codex);
}

// Unsetting clears the mark as well as the value, so field 10 is not written at all. This differs
// from codex 0, which is written as 08 000a 00000000.
OLEnvelope envelopeWithoutCodex() {
  OLEnvelope envelope = envelopeWithCodex(0);
  envelope.unsetCodex();
  return envelope;
}

// old_id is never set, so the encoded entry goes from field 1 straight to fields 3 and 4.
OLTIdTracking firstSighting() {
  OLTIdJournal journal;
  journal.setDomain("idfa");
  journal.setNew_id("x");
  journal.setTs(5);
  return OLTIdTracking({{"idfa", OLTIdSnapshot("x", 5, 1)}}, {journal}, "checksum");
}

// Expected result when field 1 arrives as an i32 instead of a map: the reader steps over its four
// bytes, leaves property unset and still finds the version behind it.
OLTImprint imprintWithVersionOnly(std::int32_t version) {
  OLTImprint imprint;
  imprint.setVersion(version);
  return imprint;
}

// Fields 1 to 9 without a stop marker, so that a case can append either 00 alone or field 10 and
// then 00. The text "V1.0", for example, is type 0b, id 0001, length 00000004 and the bytes
// 56312e30.
const std::string kEnvelopeFields =
    "0b 0001 00000004 56312e30  0b 0002 00000001 6b  0b 0003 00000001 73  08 0004 00000001 "
    "08 0005 5f5e1000  08 0006 00000003  0b 0007 00000002 00ff  0b 0008 00000001 67 "
    "0b 0009 00000001 63 ";

TEST(WireGolden, EveryStructEncodesByteForByte) {
  // The read-only cases come last. They hold bytes that the writer would not produce for the
  // value, such as an unknown id, a wrong type or a repeated field. Most put a valid field after
  // the odd one, which shows that skipping consumed exactly the right number of bytes: after the
  // unknown struct 0c 0007, its list of two integers and its 00, reading resumes at 08 0001.
  const GoldenCase cases[] = {
      golden("resp_code 1", responseWithCode(1), "08 0001 00000001 00"),
      golden("nothing set", OLTResponse(), "00"),
      golden("negative code and a message",
             [] {
               // Negative numbers are in two's complement, so -2 is fffffffe.
               OLTResponse response = responseWithCode(-2);
               response.setMsg("ok");
               return response;
             }(),
             "08 0001 fffffffe  0b 0002 00000002 6f6b  00"),
      golden("empty imprint map keeps its key and value types", responseWithEmptyImprint(),
             "08 0001 00000001  0c 0003  0d 0001 0b 0c 00000000  00  00"),
      golden("imprint with one entry",
             OLTImprint({{"a", OLTImprintValue("1", 2, "g")}}, 3, "c"),
             "0d 0001 0b 0c 00000001  00000001 61  0b 0001 00000001 31 "
             "0a 0002 0000000000000002  0b 0003 00000001 67  00 "
             "08 0002 00000003  0b 0003 00000001 63  00"),
      golden("imprint value without text", valueWithoutText(),
             "0a 0002 ffffffffffffffff  0b 0003 00000000  00"),
      golden("envelope without codex has nine fields", envelopeWithoutCodex(),
             kEnvelopeFields + "00"),
      golden("envelope with codex", envelopeWithCodex(1), kEnvelopeFields + "08 000a 00000001  00"),
      golden("codex 0 is a set field like any other", envelopeWithCodex(0),
             kEnvelopeFields + "08 000a 00000000  00"),
      golden("id tracking with a first sighting", firstSighting(),
             "0d 0001 0b 0c 00000001  00000004 69646661 "
             "0b 0001 00000001 78  0a 0002 0000000000000005  08 0003 00000001  00 "
             "0f 0002 0c 00000001 "
             "0b 0001 00000004 69646661  0b 0003 00000001 78  0a 0004 0000000000000005  00 "
             "0b 0003 00000008 636865636b73756d  00"),
      golden("journal entry of a change", OLTIdJournal("d", "o", "n", 256),
             "0b 0001 00000001 64  0b 0002 00000001 6f  0b 0003 00000001 6e "
             "0a 0004 0000000000000100  00"),
      golden("integer extremes",
             OLTIdSnapshot("", std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int32_t>::max()),
             "0b 0001 00000000  0a 0002 8000000000000000  08 0003 7fffffff  00"),

      golden("unknown field id 4 is skipped", responseWithCode(1),
             "0b 0004 00000001 78  08 0001 00000001  00", Direction::readOnly),
      golden("resp_code sent as a string stays unset", OLTResponse(),
             "0b 0001 00000001 31  00", Direction::readOnly),
      golden("unknown struct holding a list is skipped", responseWithCode(1),
             "0c 0007  0f 0001 08 00000002 00000001 00000002  00  08 0001 00000001  00",
             Direction::readOnly),
      golden("a repeated field: the last one counts", responseWithCode(2),
             "08 0001 00000001  08 0001 00000002  00", Direction::readOnly),
      golden("map sent as an i32 is skipped", imprintWithVersionOnly(7),
             "08 0001 00000005  08 0002 00000007  00", Direction::readOnly),
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = bytesFromHex(c.hex);
    // Read-only cases skip the writer, whose output would differ from these bytes.
    if (c.direction == Direction::both) {
      foundation::Result<std::string> written = c.write();
      // Ends the test here on failure, since the next line takes the written bytes out of the
      // result.
      ASSERT_TRUE(written.ok()) << written.error().localizedDescription;
      // Both sides are turned into hex again, so a mismatch prints legibly and the spacing used in
      // the table does not matter.
      EXPECT_EQ(hexFromBytes(written.value()), hexFromBytes(bytes));
    }
    EXPECT_TRUE(c.readsAsValue(bytes));
  }
}

}  // namespace
}  // namespace olcommon
