#pragma once

#include <cstdint>
#include <string>

#include "OLCommon/package/WireField.h"
#include "OLCommon/package/WireStruct.h"

// The wire structs (this header, OLTImprint.h, OLTResponse.h, OLTIdTracking.h) are plain values:
// every field has a value and an "is set" flag. The default constructor leaves every field unset;
// the other constructor takes every field in id order and sets each. Per field `name()`,
// `setName(value)` (which marks it set), `nameIsSet()` and `unsetName()` (which clears value and
// flag). Encoding, validation, description and archiving: WireStruct.h. Threads as with a standard
// container: const use from any thread, no change while another thread uses the value.
namespace olcommon {

// The upload unit: one deflated and possibly encrypted report body with what the service needs
// to check it.
class OLEnvelope : public WireStruct<OLEnvelope> {
 public:
  OLEnvelope() = default;
  OLEnvelope(std::string version, std::string address, std::string signature,
             std::int32_t serial_num, std::int32_t ts_secs, std::int32_t length,
             std::string entity, std::string guid, std::string checksum, std::int32_t codex);

  const std::string& version() const { return version_.value(); }
  void setVersion(std::string version) { version_.set(std::move(version)); }
  bool versionIsSet() const { return version_.isSet(); }
  void unsetVersion() { version_.unset(); }

  const std::string& address() const { return address_.value(); }
  void setAddress(std::string address) { address_.set(std::move(address)); }
  bool addressIsSet() const { return address_.isSet(); }
  void unsetAddress() { address_.unset(); }

  const std::string& signature() const { return signature_.value(); }
  void setSignature(std::string signature) { signature_.set(std::move(signature)); }
  bool signatureIsSet() const { return signature_.isSet(); }
  void unsetSignature() { signature_.unset(); }

  std::int32_t serial_num() const { return serial_num_.value(); }
  void setSerial_num(std::int32_t serial_num) { serial_num_.set(serial_num); }
  bool serial_numIsSet() const { return serial_num_.isSet(); }
  void unsetSerial_num() { serial_num_.unset(); }

  std::int32_t ts_secs() const { return ts_secs_.value(); }
  void setTs_secs(std::int32_t ts_secs) { ts_secs_.set(ts_secs); }
  bool ts_secsIsSet() const { return ts_secs_.isSet(); }
  void unsetTs_secs() { ts_secs_.unset(); }

  std::int32_t length() const { return length_.value(); }
  void setLength(std::int32_t length) { length_.set(length); }
  bool lengthIsSet() const { return length_.isSet(); }
  void unsetLength() { length_.unset(); }

  // Bytes, not text.
  const std::string& entity() const { return entity_.value(); }
  void setEntity(std::string entity) { entity_.set(std::move(entity)); }
  bool entityIsSet() const { return entity_.isSet(); }
  void unsetEntity() { entity_.unset(); }

  const std::string& guid() const { return guid_.value(); }
  void setGuid(std::string guid) { guid_.set(std::move(guid)); }
  bool guidIsSet() const { return guid_.isSet(); }
  void unsetGuid() { guid_.unset(); }

  const std::string& checksum() const { return checksum_.value(); }
  void setChecksum(std::string checksum) { checksum_.set(std::move(checksum)); }
  bool checksumIsSet() const { return checksum_.isSet(); }
  void unsetChecksum() { checksum_.unset(); }

  // Not required: an envelope without it is written with nine fields.
  std::int32_t codex() const { return codex_.value(); }
  void setCodex(std::int32_t codex) { codex_.set(codex); }
  bool codexIsSet() const { return codex_.isSet(); }
  void unsetCodex() { codex_.unset(); }

  friend bool operator==(const OLEnvelope&, const OLEnvelope&) = default;

 private:
  friend WireStruct<OLEnvelope>;
  static constexpr const char* kStructName = "OLEnvelope";
  template <typename Self, typename Visitor>
  static void visitFields(Self& self, Visitor& visitor);

  WireField<std::string> version_;
  WireField<std::string> address_;
  WireField<std::string> signature_;
  WireField<std::int32_t> serial_num_;
  WireField<std::int32_t> ts_secs_;
  WireField<std::int32_t> length_;
  WireField<std::string> entity_;
  WireField<std::string> guid_;
  WireField<std::string> checksum_;
  WireField<std::int32_t> codex_;
};

// Defined once, in the struct's source; other sources use that definition.
extern template class WireStruct<OLEnvelope>;

}  // namespace olcommon
