#pragma once

#include <array>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeReader.h"
#include "OLCommon/package/testing/HexBytes.h"
#include "platform/foundation/Files.h"

namespace olcommon::testing {

struct ProbedEnvelope {
  OLEnvelope envelope;
  nlohmann::json body;
};

// Reads an envelope file the way the upload service does and checks it on its own terms: the
// checksum over signature, serial, time, length and guid; the guid's even bytes against the MD5 of
// the entity mixed with the build time (bytes 0 and 30 come from the signature); the body opened
// with the signature's bytes 1 to 16 as key when encrypted, inflated to `length` bytes of JSON.
inline ProbedEnvelope probeEnvelopeFile(const std::filesystem::path& file) {
  ProbedEnvelope probed;
  foundation::Result<std::string> bytes = foundation::readStoredFile(file);
  EXPECT_TRUE(bytes.ok()) << file;
  if (!bytes) return probed;
  foundation::Result<OpenedEnvelope> opened = openEnvelope(bytes.value());
  EXPECT_TRUE(opened.ok()) << file;
  if (!opened) return probed;
  const OLEnvelope& envelope = opened.value().envelope;
  probed.envelope = envelope;

  std::string checksumText = envelope.signature() + std::to_string(envelope.serial_num()) +
                             std::to_string(envelope.ts_secs()) + std::to_string(envelope.length()) + envelope.guid();
  std::string expected = OLUtils::md5(checksumText);
  for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(envelope.checksum(), expected) << "checksum of " << file;
  EXPECT_TRUE(opened.value().checksumOk);

  const std::array<std::uint8_t, 16> entityDigest = OLUtils::md5BytesWithString(envelope.entity());
  const auto time = static_cast<std::uint32_t>(envelope.ts_secs());
  EXPECT_EQ(envelope.guid().size(), 64u);
  for (std::size_t k = 1; k < 15 && envelope.guid().size() == 64; ++k) {
    const std::size_t i = 2 * k;
    const auto guidByte = static_cast<std::uint8_t>(std::stoi(envelope.guid().substr(2 * i, 2), nullptr, 16));
    EXPECT_EQ(guidByte ^ static_cast<std::uint8_t>(time >> (8 * (i % 4))), entityDigest[k]) << "guid byte " << i;
  }

  EXPECT_TRUE(opened.value().json.has_value()) << opened.value().problem;
  if (!opened.value().json) return probed;
  // The entity is the deflated JSON, encrypted under the signature's bytes 1 to 16 when codex is 1.
  const std::string deflated = OLUtils::deflatedData(*opened.value().json).value_or("");
  if (envelope.codex() == 1) {
    const std::string key = bytesFromHex(envelope.signature()).substr(1, 16);
    EXPECT_EQ(OLUtils::AES128DecryptData(envelope.entity(), key), deflated) << "entity of " << file;
  } else {
    EXPECT_EQ(envelope.entity(), deflated) << "entity of " << file;
  }
  EXPECT_EQ(opened.value().json->size(), static_cast<std::size_t>(envelope.length()));
  probed.body = nlohmann::json::parse(*opened.value().json, nullptr, false);
  EXPECT_FALSE(probed.body.is_discarded());
  return probed;
}

}  // namespace olcommon::testing
