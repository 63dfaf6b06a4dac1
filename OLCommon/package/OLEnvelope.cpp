#include "OLCommon/package/OLEnvelope.h"

#include "OLCommon/package/WireDescription.h"
#include "OLCommon/package/WireError.h"
#include "OLCommon/package/internal/WireConversion.h"

namespace olcommon {

OLEnvelope::OLEnvelope(std::string version, std::string address, std::string signature,
                       std::int32_t serial_num, std::int32_t ts_secs, std::int32_t length,
                       std::string entity, std::string guid, std::string checksum,
                       std::int32_t codex) {
  setVersion(std::move(version));
  setAddress(std::move(address));
  setSignature(std::move(signature));
  setSerial_num(serial_num);
  setTs_secs(ts_secs);
  setLength(length);
  setEntity(std::move(entity));
  setGuid(std::move(guid));
  setChecksum(std::move(checksum));
  setCodex(codex);
}

foundation::Result<void> OLEnvelope::read(std::string_view bytes) {
  return internal::readWire<generated::OLEnvelope>(bytes, *this);
}

foundation::Result<std::string> OLEnvelope::write() const { return internal::writeWire(*this); }

foundation::Result<void> OLEnvelope::validate() const {
  return checkRequiredFields({{"version", versionIsSet()},
                              {"address", addressIsSet()},
                              {"signature", signatureIsSet()},
                              {"serial_num", serial_numIsSet()},
                              {"ts_secs", ts_secsIsSet()},
                              {"length", lengthIsSet()},
                              {"entity", entityIsSet()},
                              {"guid", guidIsSet()},
                              {"checksum", checksumIsSet()}});
}

std::string OLEnvelope::description() const {
  return WireDescription("OLEnvelope")
      .string("version", version())
      .string("address", address())
      .string("signature", signature())
      .integer("serial_num", serial_num())
      .integer("ts_secs", ts_secs())
      .integer("length", length())
      .bytes("entity", entity())
      .string("guid", guid())
      .string("checksum", checksum())
      .integer("codex", codex())
      .text();
}

}  // namespace olcommon
