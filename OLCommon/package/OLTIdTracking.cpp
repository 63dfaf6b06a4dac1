#include "OLCommon/package/OLTIdTracking.h"

#include "OLCommon/package/WireDescription.h"
#include "OLCommon/package/WireError.h"
#include "OLCommon/package/internal/WireConversion.h"

namespace olcommon {

OLTIdSnapshot::OLTIdSnapshot(std::string identity, std::int64_t ts, std::int32_t version) {
  setIdentity(std::move(identity));
  setTs(ts);
  setVersion(version);
}

foundation::Result<void> OLTIdSnapshot::read(std::string_view bytes) {
  return internal::readWire<generated::IdSnapshot>(bytes, *this);
}

foundation::Result<std::string> OLTIdSnapshot::write() const { return internal::writeWire(*this); }

foundation::Result<void> OLTIdSnapshot::validate() const {
  return checkRequiredFields(
      {{"identity", identityIsSet()}, {"ts", tsIsSet()}, {"version", versionIsSet()}});
}

std::string OLTIdSnapshot::description() const {
  return WireDescription("IdSnapshot")
      .string("identity", identity())
      .integer("ts", ts())
      .integer("version", version())
      .text();
}

OLTIdJournal::OLTIdJournal(std::string domain, std::string old_id, std::string new_id,
                           std::int64_t ts) {
  setDomain(std::move(domain));
  setOld_id(std::move(old_id));
  setNew_id(std::move(new_id));
  setTs(ts);
}

foundation::Result<void> OLTIdJournal::read(std::string_view bytes) {
  return internal::readWire<generated::IdJournal>(bytes, *this);
}

foundation::Result<std::string> OLTIdJournal::write() const { return internal::writeWire(*this); }

foundation::Result<void> OLTIdJournal::validate() const {
  return checkRequiredFields(
      {{"domain", domainIsSet()}, {"new_id", new_idIsSet()}, {"ts", tsIsSet()}});
}

std::string OLTIdJournal::description() const {
  return WireDescription("IdJournal")
      .string("domain", domain())
      .string("old_id", old_id())
      .string("new_id", new_id())
      .integer("ts", ts())
      .text();
}

OLTIdTracking::OLTIdTracking(Snapshots snapshots, Journals journals, std::string checksum) {
  setSnapshots(std::move(snapshots));
  setJournals(std::move(journals));
  setChecksum(std::move(checksum));
}

foundation::Result<void> OLTIdTracking::read(std::string_view bytes) {
  return internal::readWire<generated::IdTracking>(bytes, *this);
}

foundation::Result<std::string> OLTIdTracking::write() const { return internal::writeWire(*this); }

foundation::Result<void> OLTIdTracking::validate() const {
  return checkRequiredFields({{"snapshots", snapshotsIsSet()}});
}

std::string OLTIdTracking::description() const {
  return WireDescription("IdTracking")
      .map("snapshots", snapshots())
      .list("journals", journals())
      .string("checksum", checksum())
      .text();
}

}  // namespace olcommon
