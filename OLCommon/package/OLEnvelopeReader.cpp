/*
 * Turns the bytes of an envelope file back into the JSON text of its body. openEnvelope parses the
 * wire struct, compares the checksum, then sends the body through deflatedBody and inflated. Both
 * write to one `problem` text, and the first that fails leaves the JSON empty and ends the chain.
 * A wrong checksum is only recorded and does not keep the body from being opened. Only bytes that
 * do not parse give an error result.
 */
#include "OLCommon/package/OLEnvelopeReader.h"

#include <zlib.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/package/internal/EnvelopeKey.h"
#include "OLCommon/package/internal/PayloadText.h"

namespace olcommon {
namespace {

constexpr std::size_t kSignatureHexDigits = 64;
constexpr std::int32_t kMaxBodyBytes = 0x200000;

// Takes lower-case digits alone: "0f" gives the byte 15, while "0F" or an odd number of digits
// gives nothing.
std::optional<std::string> bytesFromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

// The five fields are joined without separators and with decimal numbers, so their order is part
// of the format: serial 7 and length 120 at second 1700000000 put "71700000000120" between
// signature and guid.
bool checksumHolds(const OLEnvelope& envelope) {
  const std::string text = envelope.signature() + std::to_string(envelope.serial_num()) +
                           std::to_string(envelope.ts_secs()) + std::to_string(envelope.length()) + envelope.guid();
  return envelope.checksum() == internal::md5Hex(text);
}

// The deflated body, decrypted when the envelope says it is encrypted.
std::optional<std::string> deflatedBody(const OLEnvelope& envelope, std::string& problem) {
  // With any other `codex` the entity is taken as already plain, and the signature's form is not
  // looked at.
  if (envelope.codex() != 1) return envelope.entity();
  std::optional<std::string> signature =
      envelope.signature().size() == kSignatureHexDigits ? bytesFromHex(envelope.signature()) : std::nullopt;
  if (!signature) {
    problem = "the signature is not 64 hexadecimal digits";
    return std::nullopt;
  }
  // The key comes from the 32 decoded bytes, not from the 64 digits of text.
  std::optional<std::string> plain = OLUtils::AES128DecryptData(envelope.entity(), internal::envelopeKey(*signature));
  if (!plain) problem = "the body does not decrypt with the signature's key";
  return plain;
}

std::optional<std::string> inflated(std::string_view deflated, std::int32_t length, std::string& problem) {
  // The length is read from the file, so it is bounded to 1 to 2097152 before it sizes a buffer.
  if (length <= 0 || length > kMaxBodyBytes) {
    problem = "the length " + std::to_string(length) + " is out of range";
    return std::nullopt;
  }
  // The spare byte shows up a body that is one byte too long: for length 10, eleven bytes still
  // fit and fail the comparison below with their true size. Anything longer makes uncompress fail.
  std::string body(static_cast<std::size_t>(length) + 1, '\0');
  uLongf written = body.size();
  const int status = uncompress(reinterpret_cast<Bytef*>(body.data()), &written,
                                reinterpret_cast<const Bytef*>(deflated.data()), deflated.size());
  if (status != Z_OK || written != static_cast<uLongf>(length)) {
    problem = status == Z_OK ? "the body inflates to " + std::to_string(written) + " bytes, not " + std::to_string(length)
                             : "the body does not inflate";
    return std::nullopt;
  }
  body.resize(written);
  return body;
}

}  // namespace

foundation::Result<OpenedEnvelope> openEnvelope(std::string_view fileBytes) {
  OpenedEnvelope opened;
  if (foundation::Result<void> read = opened.envelope.read(fileBytes); !read) return read.error();
  opened.checksumOk = checksumHolds(opened.envelope);
  if (std::optional<std::string> deflated = deflatedBody(opened.envelope, opened.problem)) {
    opened.json = inflated(*deflated, opened.envelope.length(), opened.problem);
  }
  return opened;
}

}  // namespace olcommon
