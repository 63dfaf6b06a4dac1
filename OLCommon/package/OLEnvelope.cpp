/*
 * Ties the envelope's fields to the WireStruct machinery: visitFields gives a visitor one chained
 * pass over them, and the base class is instantiated here for the whole program.
 */
#include "OLCommon/package/OLEnvelope.h"

#include "OLCommon/package/internal/WireStructImpl.h"

namespace olcommon {

// Goes through the setters so that each field is marked set, even an empty string or a zero; codex
// is therefore present in an envelope made this way.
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

template <typename Self, typename Visitor>
void OLEnvelope::visitFields(Self& self, Visitor& visitor) {
  // No ids are passed here: the calls stand in the id order the constructor takes, so keep both in
  // step.
  visitor.field("version", self.version_, Presence::required)
      .field("address", self.address_, Presence::required)
      .field("signature", self.signature_, Presence::required)
      .field("serial_num", self.serial_num_, Presence::required)
      .field("ts_secs", self.ts_secs_, Presence::required)
      .field("length", self.length_, Presence::required)
      .bytes("entity", self.entity_, Presence::required)
      .field("guid", self.guid_, Presence::required)
      .field("checksum", self.checksum_, Presence::required)
      .field("codex", self.codex_, Presence::optional);
}

// Has to follow the body of visitFields, which no other source can see.
template class WireStruct<OLEnvelope>;

}  // namespace olcommon
