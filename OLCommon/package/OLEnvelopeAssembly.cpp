// The OLEnvelope around a deflated body: signature, guid, optional encryption and checksum.

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/package/OLEnvelope.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/package/internal/CachedWire.h"
#include "OLCommon/package/internal/EnvelopeKey.h"
#include "OLCommon/package/internal/PayloadText.h"

namespace olcommon {
namespace {

using Digest = std::array<std::uint8_t, 16>;
using Guid = std::array<std::uint8_t, internal::kSignatureBytes>;


// The two digests interleaved (entity at even places); its first two and last two bytes from
// `data` when there is one, else zero; every byte mixed with the build time, least significant
// byte first.
Guid buildGUIDWithData(const Digest& entityMD5, const Digest& identityMD5, const std::string* data,
                       std::int32_t timestamp) {
  Guid guid{};
  for (std::size_t k = 0; k < entityMD5.size(); ++k) {
    guid[2 * k] = entityMD5[k];
    guid[2 * k + 1] = identityMD5[k];
  }
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, guid.size() - 2, guid.size() - 1}) {
    guid[i] = data ? static_cast<std::uint8_t>((*data)[i]) : 0;
  }
  const auto time = static_cast<std::uint32_t>(timestamp);
  for (std::size_t i = 0; i < guid.size(); ++i) guid[i] ^= static_cast<std::uint8_t>(time >> (8 * (i % 4)));
  return guid;
}

std::string bytesOf(const Guid& guid) { return std::string(guid.begin(), guid.end()); }

// The stored signature, or a new one (the first guid) stored in place of none or a damaged one.
std::string signatureFor(const Digest& entityMD5, const Digest& identityMD5, std::int32_t timestamp) {
  if (std::optional<std::string> stored = internal::storedSignature()) return *stored;
  const std::string signature = bytesOf(buildGUIDWithData(entityMD5, identityMD5, nullptr, timestamp));
  internal::storeData(signature, internal::kSignatureKey);
  return signature;
}

// By the imprint's "codex" when it is "0" or "1", else by the library's switch.
bool encrypts() {
  const std::optional<std::string> codex = OLEnvelopeBuild::imprintProperty("codex");
  if (codex == "1") return true;
  if (codex == "0") return false;
  return OLConfigureCache::sharedInstance().encryptEnabled();
}

}  // namespace

std::optional<std::string> OLEnvelopeBuild::toEnvelopeWithEntity(std::string_view entity, std::int32_t rawLen,
                                                                std::int32_t serNum, std::int32_t tsSecs) {
  OLEnvelope envelope;
  envelope.setVersion(kEnvelopeVersion);
  envelope.setAddress(OLUtils::appkey());
  std::string body(entity);
  Digest entityMD5 = OLUtils::md5BytesWithString(body);
  const std::string signature = signatureFor(entityMD5, identityMD5_, tsSecs);
  if (encrypts()) {
    std::optional<std::string> sealed = OLUtils::AES128EncryptData(body, internal::envelopeKey(signature));
    if (!sealed) return std::nullopt;
    body = std::move(*sealed);
    entityMD5 = OLUtils::md5BytesWithString(body);
    envelope.setCodex(1);
  } else {
    envelope.setCodex(0);
  }
  const std::string guidText = OLUtils::bytesToHexString(bytesOf(buildGUIDWithData(entityMD5, identityMD5_, &signature, tsSecs)));
  const std::string signatureText = OLUtils::bytesToHexString(signature);
  envelope.setSerial_num(serNum);
  envelope.setEntity(std::move(body));
  envelope.setLength(rawLen);
  envelope.setTs_secs(tsSecs);
  envelope.setGuid(guidText);
  envelope.setSignature(signatureText);
  envelope.setChecksum(internal::md5Hex(signatureText + std::to_string(serNum) + std::to_string(tsSecs) +
                                        std::to_string(rawLen) + guidText));
  foundation::Result<std::string> bytes = envelope.write();
  if (!bytes) {
    internal::logWireException(bytes.error());
    return std::nullopt;
  }
  return std::move(bytes).value();
}

}  // namespace olcommon
