#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "OLCommon/package/WireField.h"
#include "OLCommon/package/WireStruct.h"

// The server's key/value set ("imprint"), as it arrives in an upload answer and as the settings
// cache keeps it. See OLEnvelope.h for what every wire struct offers.
namespace olcommon {

// One imprint entry: its text (unset when the server withdraws the key), the time it was given
// (milliseconds since 1970) and the guid it came with.
class OLTImprintValue : public WireStruct<OLTImprintValue> {
 public:
  OLTImprintValue() = default;
  OLTImprintValue(std::string value, std::int64_t ts, std::string guid);

  const std::string& value() const { return value_.value(); }
  void setValue(std::string value) { value_.set(std::move(value)); }
  bool valueIsSet() const { return value_.isSet(); }
  void unsetValue() { value_.unset(); }

  std::int64_t ts() const { return ts_.value(); }
  void setTs(std::int64_t ts) { ts_.set(ts); }
  bool tsIsSet() const { return ts_.isSet(); }
  void unsetTs() { ts_.unset(); }

  const std::string& guid() const { return guid_.value(); }
  void setGuid(std::string guid) { guid_.set(std::move(guid)); }
  bool guidIsSet() const { return guid_.isSet(); }
  void unsetGuid() { guid_.unset(); }

  friend bool operator==(const OLTImprintValue&, const OLTImprintValue&) = default;

 private:
  friend WireStruct<OLTImprintValue>;
  static constexpr const char* kStructName = "ImprintValue";
  template <typename Self, typename Visitor>
  static void visitFields(Self& self, Visitor& visitor);

  WireField<std::string> value_;
  WireField<std::int64_t> ts_;
  WireField<std::string> guid_;
};

// The whole set: entries by key, the set's version and its checksum.
class OLTImprint : public WireStruct<OLTImprint> {
 public:
  using Property = std::map<std::string, OLTImprintValue>;

  OLTImprint() = default;
  OLTImprint(Property property, std::int32_t version, std::string checksum);

  const Property& property() const { return property_.value(); }
  void setProperty(Property property) { property_.set(std::move(property)); }
  bool propertyIsSet() const { return property_.isSet(); }
  void unsetProperty() { property_.unset(); }

  std::int32_t version() const { return version_.value(); }
  void setVersion(std::int32_t version) { version_.set(version); }
  bool versionIsSet() const { return version_.isSet(); }
  void unsetVersion() { version_.unset(); }

  const std::string& checksum() const { return checksum_.value(); }
  void setChecksum(std::string checksum) { checksum_.set(std::move(checksum)); }
  bool checksumIsSet() const { return checksum_.isSet(); }
  void unsetChecksum() { checksum_.unset(); }

  friend bool operator==(const OLTImprint&, const OLTImprint&) = default;

 private:
  friend WireStruct<OLTImprint>;
  static constexpr const char* kStructName = "Imprint";
  template <typename Self, typename Visitor>
  static void visitFields(Self& self, Visitor& visitor);

  WireField<Property> property_;
  WireField<std::int32_t> version_;
  WireField<std::string> checksum_;
};

// Defined once, in the struct's source; other sources use that definition.
extern template class WireStruct<OLTImprintValue>;
extern template class WireStruct<OLTImprint>;

}  // namespace olcommon
