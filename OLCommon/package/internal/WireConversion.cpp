/*
 * Copies the wire structs to and from the generated Thrift structs, one pair of toThrift and
 * fromThrift per type. A field is copied only when it is marked as set, and the setter on the
 * other side marks it there, so the difference between unset and empty survives both ways. Structs
 * that contain others call the conversions of the inner types, through the two helper templates
 * for maps and lists. Nothing is validated: a missing required field is simply left unset.
 */
#include "OLCommon/package/internal/WireConversion.h"

#include <utility>

namespace olcommon::internal {
namespace {

// The conversions below, as callables, for the values of maps and the elements of lists.
constexpr auto kToThrift = [](const auto& value) { return toThrift(value); };
// An overloaded function cannot be passed as a template argument by name alone. The generic lambda
// can, and it picks the overload from the type of each element.
constexpr auto kFromThrift = [](const auto& value) { return fromThrift(value); };

// The caller names the target map type; the keys are copied as they are and just the values are
// converted. Keys in the source are unique, so emplace drops nothing, and an empty map gives an
// empty map.
template <typename To, typename From, typename Convert>
To convertValues(const From& from, Convert convert) {
  To to;
  for (const auto& [key, value] : from) to.emplace(key, convert(value));
  return to;
}

// Keeps the order and any duplicates of the list. The size is known, so the space is reserved
// once.
template <typename To, typename From, typename Convert>
To convertElements(const From& from, Convert convert) {
  To to;
  to.reserve(from.size());
  for (const auto& element : from) to.push_back(convert(element));
  return to;
}

}  // namespace

// The generated __set_ functions store the value and raise the matching flag in __isset. Assigning
// the members directly would leave the flags down, and the field would count as unset. A field
// added to the struct needs a line here and one in fromThrift, or it is lost without an error.
generated::OLEnvelope toThrift(const OLEnvelope& in) {
  generated::OLEnvelope out;
  if (in.versionIsSet()) out.__set_version(in.version());
  if (in.addressIsSet()) out.__set_address(in.address());
  if (in.signatureIsSet()) out.__set_signature(in.signature());
  if (in.serial_numIsSet()) out.__set_serial_num(in.serial_num());
  if (in.ts_secsIsSet()) out.__set_ts_secs(in.ts_secs());
  if (in.lengthIsSet()) out.__set_length(in.length());
  if (in.entityIsSet()) out.__set_entity(in.entity());
  if (in.guidIsSet()) out.__set_guid(in.guid());
  if (in.checksumIsSet()) out.__set_checksum(in.checksum());
  if (in.codexIsSet()) out.__set_codex(in.codex());
  return out;
}

// A field the input lacked, or had with the wrong type, has its __isset flag down and is skipped
// here. For an entity that arrived empty the flag is up, so setEntity is called with "" and the
// field counts as set.
OLEnvelope fromThrift(const generated::OLEnvelope& in) {
  OLEnvelope out;
  if (in.__isset.version) out.setVersion(in.version);
  if (in.__isset.address) out.setAddress(in.address);
  if (in.__isset.signature) out.setSignature(in.signature);
  if (in.__isset.serial_num) out.setSerial_num(in.serial_num);
  if (in.__isset.ts_secs) out.setTs_secs(in.ts_secs);
  if (in.__isset.length) out.setLength(in.length);
  if (in.__isset.entity) out.setEntity(in.entity);
  if (in.__isset.guid) out.setGuid(in.guid);
  if (in.__isset.checksum) out.setChecksum(in.checksum);
  if (in.__isset.codex) out.setCodex(in.codex);
  return out;
}

// Called directly for a single value, and through kToThrift for each entry of an imprint's
// property map.
generated::ImprintValue toThrift(const OLTImprintValue& in) {
  generated::ImprintValue out;
  if (in.valueIsSet()) out.__set_value(in.value());
  if (in.tsIsSet()) out.__set_ts(in.ts());
  if (in.guidIsSet()) out.__set_guid(in.guid());
  return out;
}

// Each entry keeps its own flags: one that arrives with just ts and guid has no value set, which
// differs from an empty value.
OLTImprintValue fromThrift(const generated::ImprintValue& in) {
  OLTImprintValue out;
  if (in.__isset.value) out.setValue(in.value);
  if (in.__isset.ts) out.setTs(in.ts);
  if (in.__isset.guid) out.setGuid(in.guid);
  return out;
}

generated::Imprint toThrift(const OLTImprint& in) {
  generated::Imprint out;
  // The flag of the map is tested apart from its size, so a property map that is set but empty is
  // passed on as a set, empty field.
  if (in.propertyIsSet()) {
    out.__set_property(
        convertValues<std::map<std::string, generated::ImprintValue>>(in.property(), kToThrift));
  }
  if (in.versionIsSet()) out.__set_version(in.version());
  if (in.checksumIsSet()) out.__set_checksum(in.checksum());
  return out;
}

OLTImprint fromThrift(const generated::Imprint& in) {
  OLTImprint out;
  // The target type is the struct's own Property alias, so a change of the container there carries
  // over to this call.
  if (in.__isset.property) {
    out.setProperty(convertValues<OLTImprint::Property>(in.property, kFromThrift));
  }
  if (in.__isset.version) out.setVersion(in.version);
  if (in.__isset.checksum) out.setChecksum(in.checksum);
  return out;
}

generated::Response toThrift(const OLTResponse& in) {
  generated::Response out;
  if (in.resp_codeIsSet()) out.__set_resp_code(in.resp_code());
  if (in.msgIsSet()) out.__set_msg(in.msg());
  // The nested imprint is converted in full by the overload above. An imprint that is set but has
  // no fields of its own still marks this field.
  if (in.imprintIsSet()) out.__set_imprint(toThrift(in.imprint()));
  return out;
}

OLTResponse fromThrift(const generated::Response& in) {
  OLTResponse out;
  if (in.__isset.resp_code) out.setResp_code(in.resp_code);
  if (in.__isset.msg) out.setMsg(in.msg);
  // When the response brought no imprint, the setter is not called, and imprintIsSet stays false
  // rather than reporting an empty imprint.
  if (in.__isset.imprint) out.setImprint(fromThrift(in.imprint));
  return out;
}

// Also the conversion for the values of the snapshots map in OLTIdTracking.
generated::IdSnapshot toThrift(const OLTIdSnapshot& in) {
  generated::IdSnapshot out;
  if (in.identityIsSet()) out.__set_identity(in.identity());
  if (in.tsIsSet()) out.__set_ts(in.ts());
  if (in.versionIsSet()) out.__set_version(in.version());
  return out;
}

OLTIdSnapshot fromThrift(const generated::IdSnapshot& in) {
  OLTIdSnapshot out;
  if (in.__isset.identity) out.setIdentity(in.identity);
  if (in.__isset.ts) out.setTs(in.ts);
  if (in.__isset.version) out.setVersion(in.version);
  return out;
}

generated::IdJournal toThrift(const OLTIdJournal& in) {
  generated::IdJournal out;
  if (in.domainIsSet()) out.__set_domain(in.domain());
  // An unset old_id stays out of the record; copying its default would turn it into an empty id
  // that is set.
  if (in.old_idIsSet()) out.__set_old_id(in.old_id());
  if (in.new_idIsSet()) out.__set_new_id(in.new_id());
  if (in.tsIsSet()) out.__set_ts(in.ts());
  return out;
}

OLTIdJournal fromThrift(const generated::IdJournal& in) {
  OLTIdJournal out;
  if (in.__isset.domain) out.setDomain(in.domain);
  if (in.__isset.old_id) out.setOld_id(in.old_id);
  if (in.__isset.new_id) out.setNew_id(in.new_id);
  if (in.__isset.ts) out.setTs(in.ts);
  return out;
}

generated::IdTracking toThrift(const OLTIdTracking& in) {
  generated::IdTracking out;
  if (in.snapshotsIsSet()) {
    out.__set_snapshots(
        convertValues<std::map<std::string, generated::IdSnapshot>>(in.snapshots(), kToThrift));
  }
  // Journals that are set but empty still reach the setter, so the reader can tell them from
  // journals that were never set.
  if (in.journalsIsSet()) {
    out.__set_journals(
        convertElements<std::vector<generated::IdJournal>>(in.journals(), kToThrift));
  }
  if (in.checksumIsSet()) out.__set_checksum(in.checksum());
  return out;
}

OLTIdTracking fromThrift(const generated::IdTracking& in) {
  OLTIdTracking out;
  if (in.__isset.snapshots) {
    out.setSnapshots(convertValues<OLTIdTracking::Snapshots>(in.snapshots, kFromThrift));
  }
  // The journals come out in the order they were received, including entries with no field set.
  if (in.__isset.journals) {
    out.setJournals(convertElements<OLTIdTracking::Journals>(in.journals, kFromThrift));
  }
  if (in.__isset.checksum) out.setChecksum(in.checksum);
  return out;
}

}  // namespace olcommon::internal
