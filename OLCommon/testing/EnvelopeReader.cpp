/*
 * Decodes an upload body and checks it against the envelope rules, gathering every broken rule it
 * finds instead of stopping at the first. Only bytes that do not decode give an error; after that
 * the field, checksum and guid checks append to one shared list of faults, in a fixed order that
 * callers can compare. The text is then recovered by decrypting, when the codex asks for it, and
 * inflating. The length and JSON checks need that text, so they are skipped when it cannot be
 * reached.
 */
#include "OLCommon/testing/EnvelopeReader.h"

#include <cstdint>
#include <optional>

#include "OLCommon/package/testing/HexBytes.h"
#include "OLCommon/testing/internal/EnvelopeCrypto.h"

namespace olcommon::testing {
namespace {

// The limit handed to inflate, 67,108,864 bytes, bounds how far a small entity may expand.
constexpr std::size_t kLargestText = 64 << 20;

// The size check matters to the callers, which index up to byte 31 and take bytes 1 to 16 as the
// key.
std::optional<std::string> thirtyTwoBytes(const std::string& text) {
  std::optional<std::string> bytes = internal::bytesOfLowerHex(text);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  return bytes;
}

void checkRequiredFields(const OLEnvelope& e, std::vector<std::string>& faults) {
  const std::pair<const char*, bool> fields[] = {
      {"version", e.versionIsSet()},     {"address", e.addressIsSet()}, {"signature", e.signatureIsSet()},
      {"serial_num", e.serial_numIsSet()}, {"ts_secs", e.ts_secsIsSet()}, {"length", e.lengthIsSet()},
      {"entity", e.entityIsSet()},       {"guid", e.guidIsSet()},       {"checksum", e.checksumIsSet()},
  };
  for (const auto& [name, isSet] : fields) {
    if (!isSet) faults.push_back(std::string("no ") + name);
  }
  if (e.versionIsSet() && e.version() != "V1.0") faults.push_back("version is not V1.0");
}

void checkChecksum(const OLEnvelope& e, std::vector<std::string>& faults) {
  // Joined without separators from the fields as sent, so serial 7, time 1717171717 and length 62
  // contribute "7171717171762". The hexadecimal text of signature and guid is used, not the
  // decoded bytes, so this check works even when they are malformed.
  const std::string text = e.signature() + std::to_string(e.serial_num()) + std::to_string(e.ts_secs()) +
                           std::to_string(e.length()) + e.guid();
  if (hexFromBytes(internal::md5(text)) != e.checksum()) faults.push_back("checksum does not match");
}

void checkGuid(const OLEnvelope& e, const std::string& signature, const std::string& guid,
               std::vector<std::string>& faults) {
  const auto timestamp = static_cast<std::uint32_t>(e.ts_secs());
  std::string merged = guid;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    // XOR undoes itself, so applying the time bytes again unmasks the guid. For 1717171717
    // (0x6659f605) the mask repeats 05, f6, 59, 66.
    merged[i] = static_cast<char>(static_cast<unsigned char>(merged[i]) ^ ((timestamp >> (8 * (i % 4))) & 0xff));
  }
  bool matches = true;
  for (std::size_t i : {0u, 1u, 30u, 31u}) matches = matches && merged[i] == signature[i];
  const std::string entityDigest = internal::md5(e.entity());
  // k = 0 and k = 15 are left out because the signature's bytes sit in places 0 and 30. The odd
  // places 3 to 29 are not compared.
  for (std::size_t k = 1; k <= 14; ++k) matches = matches && merged[2 * k] == entityDigest[k];
  if (!matches) faults.push_back("guid does not match the entity and signature");
}

// The entity's text, or nothing with a fault.
std::optional<std::string> textOf(const OLEnvelope& e, const std::string* signature, bool& encrypted,
                                  std::vector<std::string>& faults) {
  std::string stream = e.entity();
  const std::int32_t codex = e.codexIsSet() ? e.codex() : 0;
  if (codex != 0 && codex != 1) {
    faults.push_back("codex " + std::to_string(codex) + " is neither 0 nor 1");
    return std::nullopt;
  }
  encrypted = codex == 1;
  if (encrypted) {
    // No fault is added here, since an unset or malformed signature has already been reported.
    if (!signature) return std::nullopt;
    std::optional<std::string> plain = internal::aesDecrypt(stream, signature->substr(1, 16));
    if (!plain) {
      faults.push_back("entity does not decrypt with the signature's key");
      return std::nullopt;
    }
    stream = std::move(*plain);
  }
  std::optional<std::string> text = internal::inflate(stream, kLargestText);
  if (!text) faults.push_back("entity is not a zlib stream");
  return text;
}

}  // namespace

nlohmann::json EnvelopeReading::json() const {
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return parsed.is_discarded() ? nlohmann::json() : parsed;
}

foundation::Result<EnvelopeReading> readEnvelope(std::string_view bytes) {
  EnvelopeReading reading;
  if (foundation::Result<void> read = reading.envelope.read(bytes); !read) return read.error();
  const OLEnvelope& e = reading.envelope;
  std::vector<std::string>& faults = reading.faults;
  checkRequiredFields(e, faults);

  const std::optional<std::string> signature = thirtyTwoBytes(e.signature());
  const std::optional<std::string> guid = thirtyTwoBytes(e.guid());
  if (e.signatureIsSet() && !signature) faults.push_back("signature is not 64 lower-case hexadecimal digits");
  if (e.guidIsSet() && !guid) faults.push_back("guid is not 64 lower-case hexadecimal digits");
  checkChecksum(e, faults);
  if (signature && guid) checkGuid(e, *signature, *guid, faults);

  std::optional<std::string> text = textOf(e, signature ? &*signature : nullptr, reading.encrypted, faults);
  if (!text) return reading;
  // A negative length becomes a huge unsigned number and so is reported as a mismatch.
  if (text->size() != static_cast<std::size_t>(e.length())) {
    faults.push_back("length " + std::to_string(e.length()) + " but the text has " + std::to_string(text->size()) +
                     " bytes");
  }
  reading.text = std::move(*text);
  // json() parses reading.text, so the text must be moved in first.
  if (reading.json().is_null()) faults.push_back("text is not JSON");
  return reading;
}

}  // namespace olcommon::testing
