#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/package/OLEnvelope.h"
#include "platform/foundation/Error.h"

namespace olcommon::testing {

// An upload body read as an envelope and checked by the collector's own code, written apart from
// the library's builder:
// - the required fields are set and `version` is "V1.0";
// - `signature` and `guid` are 64 lower-case hexadecimal digits (32 bytes each);
// - `checksum` is the lower-case hexadecimal MD5 of the signature text, `serial_num`, `ts_secs`,
//   `length` (decimal) and the guid text, joined;
// - the guid, once each byte i is XORed back with byte i mod 4 of `ts_secs` (least significant
//   first), holds the signature's bytes 0, 1, 30 and 31 in those places and the MD5 of `entity`
//   (as sent) in its even bytes 2 to 28;
// - `codex` 1 means the entity is AES-128-CBC encrypted with the 16 signature bytes from the
//   second on as key; unset or 0, not encrypted; any other value is a fault;
// - the (decrypted) entity is a zlib stream whose text is `length` bytes of JSON.
struct EnvelopeReading {
  OLEnvelope envelope;
  bool encrypted = false;
  std::string text;                 // the body's text, empty when it could not be reached
  std::vector<std::string> faults;  // each rule broken, in words; empty for a sound envelope

  bool sound() const { return faults.empty(); }
  // The text parsed as JSON; null when it is not JSON.
  nlohmann::json json() const;
};

// An error (the serialiser's) when the bytes are not a Thrift-encoded envelope at all.
foundation::Result<EnvelopeReading> readEnvelope(std::string_view bytes);

}  // namespace olcommon::testing
