/*
 * Feeds hand-built envelopes to the reader, sound ones first and then ones with a single thing
 * spoiled, and compares the exact list of faults. Each damaged case starts from a fresh sound
 * envelope and is changed after sealing. The checksum is then made again where it would otherwise
 * add a second fault, so the list shows the rule under test alone. Bodies that do not decode are
 * expected to give an error instead of a reading.
 */
#include "OLCommon/testing/EnvelopeReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OLCommon/testing/HandBuiltEnvelope.h"

namespace olcommon::testing {
namespace {

// For envelopes that must decode: a decoding error throws and fails the test with its description,
// so the caller never compares an empty reading.
EnvelopeReading readingOf(const OLEnvelope& envelope) {
  foundation::Result<EnvelopeReading> reading = readEnvelope(HandBuiltEnvelope::encoded(envelope));
  if (!reading) throw std::runtime_error("not read: " + reading.error().localizedDescription);
  return std::move(reading).value();
}

TEST(EnvelopeReaderTest, SoundEnvelopesAreReadWithAndWithoutEncryption) {
  // An unset codex and codex 0 must read alike, as unencrypted; comparing the optional with 1
  // below is false for both.
  for (std::optional<std::int32_t> codex : {std::optional<std::int32_t>(), std::optional(0), std::optional(1)}) {
    SCOPED_TRACE(codex ? std::to_string(*codex) : "unset");
    HandBuiltEnvelope built;
    built.codex = codex;
    const EnvelopeReading reading = readingOf(built.envelope());
    EXPECT_TRUE(reading.sound()) << ::testing::PrintToString(reading.faults);
    EXPECT_EQ(reading.encrypted, codex == 1);
    EXPECT_EQ(reading.text, built.text);
    EXPECT_EQ(reading.json()["header"]["app_version"], "3.2.0");
    EXPECT_EQ(reading.envelope.serial_num(), 7);
  }
}

TEST(EnvelopeReaderTest, EachBrokenRuleIsNamed) {
  using Damage = std::function<void(OLEnvelope&)>;
  struct Case {
    const char* what;
    Damage damage;
    bool reseal;  // the checksum made again after the damage
    std::vector<std::string> faults;
  };
  // Changes the high digit of one guid byte.
  auto flipGuidByte = [](std::size_t byte) {
    return [byte](OLEnvelope& e) {
      std::string guid = e.guid();
      // Byte n takes digits 2n and 2n + 1, so byte 8 is changed at digit 16. The replacement
      // always differs from the digit it replaces and stays valid hexadecimal.
      guid[2 * byte] = guid[2 * byte] == '0' ? '1' : '0';
      e.setGuid(guid);
    };
  };
  const std::string kGuidFault = "guid does not match the entity and signature";
  const std::string textSize = std::to_string(HandBuiltEnvelope().text.size());
  const std::string longerText = std::to_string(HandBuiltEnvelope().text.size() + 1);
  // Guid byte 8 is an even place holding the entity digest, 31 holds a signature byte, and 7 is an
  // odd place the reader does not compare. Adding a second to the time changes the mask, so the
  // guid no longer unmasks. Codex 0 on a cipher leaves the guid matching, because its digest
  // covers the entity as sent. Version and address are outside the checksum and need no reseal.
  const std::vector<Case> cases = {
      {"checksum", [](OLEnvelope& e) { e.setChecksum(std::string(32, '0')); }, false, {"checksum does not match"}},
      {"serial after sealing", [](OLEnvelope& e) { e.setSerial_num(8); }, false, {"checksum does not match"}},
      {"entity digest in the guid", flipGuidByte(8), true, {kGuidFault}},
      {"signature byte in the guid", flipGuidByte(31), true, {kGuidFault}},
      {"identity byte in the guid (not the collector's to know)", flipGuidByte(7), true, {}},
      {"time", [](OLEnvelope& e) { e.setTs_secs(e.ts_secs() + 1); }, true, {kGuidFault}},
      {"length", [](OLEnvelope& e) { e.setLength(e.length() + 1); }, true, {"length " + longerText + " but the text has " + textSize + " bytes"}},
      {"codex", [](OLEnvelope& e) { e.setCodex(2); }, true, {"codex 2 is neither 0 nor 1"}},
      {"codex 0 on a cipher", [](OLEnvelope& e) { e.setCodex(0); }, true, {"entity is not a zlib stream"}},
      {"version", [](OLEnvelope& e) { e.setVersion("V2.0"); }, false, {"version is not V1.0"}},
      {"address", [](OLEnvelope& e) { e.unsetAddress(); }, false, {"no address"}},
      {"signature in capitals",
       [](OLEnvelope& e) {
         // A signature that is not accepted also turns off the guid check and the decryption, so
         // this gives one fault and not three.
         std::string upper = e.signature();
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         e.setSignature(upper);
       },
       true, {"signature is not 64 lower-case hexadecimal digits"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OLEnvelope envelope = HandBuiltEnvelope().envelope();
    c.damage(envelope);
    if (c.reseal) HandBuiltEnvelope::reseal(envelope);
    EXPECT_EQ(readingOf(envelope).faults, c.faults);
  }
}

TEST(EnvelopeReaderTest, BodiesThatAreNoEnvelopeOrHoldNoJSONAreTold) {
  HandBuiltEnvelope notJSON;
  notJSON.text = "not json";
  EXPECT_EQ(readingOf(notJSON.envelope()).faults, (std::vector<std::string>{"text is not JSON"}));

  // Unencrypted, so that the cut reaches the zlib check instead of failing in decryption.
  OLEnvelope truncated = HandBuiltEnvelope{.codex = 0}.envelope();
  // A zlib stream ends in a four-byte checksum, so losing three bytes leaves it incomplete.
  // Resealing repairs the envelope's checksum but not the entity digest in the guid.
  truncated.setEntity(truncated.entity().substr(0, truncated.entity().size() - 3));
  HandBuiltEnvelope::reseal(truncated);
  const EnvelopeReading reading = readingOf(truncated);
  EXPECT_EQ(reading.faults, (std::vector<std::string>{"guid does not match the entity and signature",
                                                      "entity is not a zlib stream"}));
  EXPECT_EQ(reading.text, "");

  EXPECT_FALSE(readEnvelope("{\"header\": {}}")) << "JSON is not Thrift";
  EXPECT_FALSE(readEnvelope(HandBuiltEnvelope().bytes().substr(0, 40))) << "a truncated envelope";
}

}  // namespace
}  // namespace olcommon::testing
