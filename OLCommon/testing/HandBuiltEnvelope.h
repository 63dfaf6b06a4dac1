/*
 * Builds a complete envelope from a few plain fields with fixed defaults, so a test changes one
 * field and gets the rest consistent. The order is fixed by what depends on what: the text is
 * deflated and perhaps encrypted, the guid is made from that entity, and the checksum is made last
 * from the finished fields. A test that alters the result afterwards calls reseal() when the
 * checksum should match again.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "OLCommon/package/OLEnvelope.h"
#include "OLCommon/package/testing/HexBytes.h"
#include "OLCommon/testing/internal/EnvelopeCrypto.h"

namespace olcommon::testing {

// An envelope made by hand for tests of the collector, apart from the library's builder: the text
// deflated, encrypted when `codex` is 1, and sealed with guid and checksum.
struct HandBuiltEnvelope {
  std::string text = R"({"header":{"app_version":"3.2.0"},"analytics":{"sessions":[]}})";
  // Places 0, 1, 30 and 31, which go into the guid, hold 5a, 01, e1 and f2; the key is bytes 01 to
  // 10.
  std::string signature = std::string("\x5a\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                                      "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\xe1\xf2",
                                      32);
  std::string identityDigest = internal::md5("vendor-id" "open-udid");
  std::int32_t serialNum = 7;
  std::int32_t tsSecs = 1717171717;
  std::optional<std::int32_t> codex = 1;

  OLEnvelope envelope() const {
    std::string entity = internal::deflate(text);
    if (codex == 1) entity = internal::aesEncrypt(entity, signature.substr(1, 16)).value();
    const std::string entityDigest = internal::md5(entity);
    std::string guid(32, '\0');
    // The two digests are interleaved, entity in the even places and identity in the odd ones. The
    // signature bytes then overwrite both ends, which must happen before masking.
    for (int k = 0; k < 16; ++k) {
      guid[2 * k] = entityDigest[k];
      guid[2 * k + 1] = identityDigest[k];
    }
    for (int i : {0, 1, 30, 31}) guid[i] = signature[i];
    for (int i = 0; i < 32; ++i) {
      // The time is shifted as unsigned and cut to its low byte: place 0 becomes 5a ^ 05 = 5f.
      guid[i] = static_cast<char>(guid[i] ^ static_cast<char>(static_cast<std::uint32_t>(tsSecs) >> (8 * (i % 4))));
    }
    OLEnvelope e;
    e.setVersion("V1.0");
    e.setAddress("5e9c0b27d4f81a3c6b70e2d9");
    e.setSignature(hexFromBytes(signature));
    e.setSerial_num(serialNum);
    e.setTs_secs(tsSecs);
    // The size before deflating, 62 for the default text.
    e.setLength(static_cast<std::int32_t>(text.size()));
    e.setEntity(entity);
    e.setGuid(hexFromBytes(guid));
    if (codex) e.setCodex(*codex);
    reseal(e);
    return e;
  }

  std::string bytes() const { return encoded(envelope()); }

  // Sets the checksum from the envelope's fields as they are now.
  static void reseal(OLEnvelope& e) {
    e.setChecksum(hexFromBytes(internal::md5(e.signature() + std::to_string(e.serial_num()) +
                                              std::to_string(e.ts_secs()) + std::to_string(e.length()) + e.guid())));
  }

  static std::string encoded(const OLEnvelope& e) {
    foundation::Result<std::string> bytes = e.write();
    if (!bytes) throw std::runtime_error("cannot encode an envelope");
    return std::move(bytes).value();
  }
};

}  // namespace olcommon::testing
