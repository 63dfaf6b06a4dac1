/*
 * Gives the imprint structs their wire layout and instantiates the WireStruct base that reads it
 * from visitFields.
 */
#include "OLCommon/package/OLTImprint.h"

#include "OLCommon/package/internal/WireStructImpl.h"

namespace olcommon {

// Marks the value as set even when it is empty, so a withdrawn entry cannot be made this way
// without unsetValue().
OLTImprintValue::OLTImprintValue(std::string value, std::int64_t ts, std::string guid) {
  setValue(std::move(value));
  setTs(ts);
  setGuid(std::move(guid));
}

template <typename Self, typename Visitor>
void OLTImprintValue::visitFields(Self& self, Visitor& visitor) {
  // The value is optional because a withdrawn key arrives without one.
  visitor.field("value", self.value_, Presence::optional)
      .field("ts", self.ts_, Presence::required)
      .field("guid", self.guid_, Presence::required);
}

template class WireStruct<OLTImprintValue>;

OLTImprint::OLTImprint(Property property, std::int32_t version, std::string checksum) {
  // All three fields become set, so even an empty imprint has what is required.
  setProperty(std::move(property));
  setVersion(version);
  setChecksum(std::move(checksum));
}

template <typename Self, typename Visitor>
void OLTImprint::visitFields(Self& self, Visitor& visitor) {
  visitor.field("property", self.property_, Presence::required)
      .field("version", self.version_, Presence::required)
      .field("checksum", self.checksum_, Presence::required);
}

template class WireStruct<OLTImprint>;

}  // namespace olcommon
