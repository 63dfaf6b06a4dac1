#include "OLCommon/package/OLTImprint.h"

#include "OLCommon/package/WireDescription.h"
#include "OLCommon/package/WireError.h"
#include "OLCommon/package/internal/WireConversion.h"

namespace olcommon {

OLTImprintValue::OLTImprintValue(std::string value, std::int64_t ts, std::string guid) {
  setValue(std::move(value));
  setTs(ts);
  setGuid(std::move(guid));
}

foundation::Result<void> OLTImprintValue::read(std::string_view bytes) {
  return internal::readWire<generated::ImprintValue>(bytes, *this);
}

foundation::Result<std::string> OLTImprintValue::write() const {
  return internal::writeWire(*this);
}

foundation::Result<void> OLTImprintValue::validate() const {
  return checkRequiredFields({{"ts", tsIsSet()}, {"guid", guidIsSet()}});
}

std::string OLTImprintValue::description() const {
  return WireDescription("ImprintValue")
      .string("value", value())
      .integer("ts", ts())
      .string("guid", guid())
      .text();
}

OLTImprint::OLTImprint(Property property, std::int32_t version, std::string checksum) {
  setProperty(std::move(property));
  setVersion(version);
  setChecksum(std::move(checksum));
}

foundation::Result<void> OLTImprint::read(std::string_view bytes) {
  return internal::readWire<generated::Imprint>(bytes, *this);
}

foundation::Result<std::string> OLTImprint::write() const { return internal::writeWire(*this); }

foundation::Result<void> OLTImprint::validate() const {
  return checkRequiredFields(
      {{"property", propertyIsSet()}, {"version", versionIsSet()}, {"checksum", checksumIsSet()}});
}

std::string OLTImprint::description() const {
  return WireDescription("Imprint")
      .map("property", property())
      .integer("version", version())
      .string("checksum", checksum())
      .text();
}

}  // namespace olcommon
