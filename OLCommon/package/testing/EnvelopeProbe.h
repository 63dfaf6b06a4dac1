#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OLCommon/testing/EnvelopeReader.h"
#include "platform/foundation/Files.h"

namespace olcommon::testing {

struct ProbedEnvelope {
  OLEnvelope envelope;
  nlohmann::json body;
};

// An envelope file read by the upload service's stand-in, which checks it with its own code
// (EnvelopeReader.h: checksum, guid against the entity's MD5, the signature's key, inflated
// length, JSON); each fault it finds fails the test.
inline ProbedEnvelope probeEnvelopeFile(const std::filesystem::path& file) {
  foundation::Result<std::string> bytes = foundation::readStoredFile(file);
  EXPECT_TRUE(bytes.ok()) << file;
  if (!bytes) return {};
  foundation::Result<EnvelopeReading> reading = readEnvelope(bytes.value());
  EXPECT_TRUE(reading.ok()) << file;
  if (!reading) return {};
  for (const std::string& fault : reading.value().faults) ADD_FAILURE() << file.filename() << ": " << fault;
  return {reading.value().envelope, reading.value().json()};
}

}  // namespace olcommon::testing
