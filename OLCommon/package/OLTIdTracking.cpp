/*
 * Defines how the id tracking structs are laid out on the wire. Each visitFields hands a visitor
 * the field names, the fields and whether they are required, and the WireStruct base works through
 * that list. The base is instantiated here, where those templates are defined.
 */
#include "OLCommon/package/OLTIdTracking.h"

#include "OLCommon/package/internal/WireStructImpl.h"

namespace olcommon {

OLTIdSnapshot::OLTIdSnapshot(std::string identity, std::int64_t ts, std::int32_t version) {
  // Going through the setters marks the fields as set, which the required ones need.
  setIdentity(std::move(identity));
  setTs(ts);
  setVersion(version);
}

template <typename Self, typename Visitor>
void OLTIdSnapshot::visitFields(Self& self, Visitor& visitor) {
  visitor.field("identity", self.identity_, Presence::required)
      .field("ts", self.ts_, Presence::required)
      .field("version", self.version_, Presence::required);
}

template class WireStruct<OLTIdSnapshot>;

OLTIdJournal::OLTIdJournal(std::string domain, std::string old_id, std::string new_id,
                           std::int64_t ts) {
  setDomain(std::move(domain));
  // An empty old_id still counts as set; a first sighting needs it unset.
  setOld_id(std::move(old_id));
  setNew_id(std::move(new_id));
  setTs(ts);
}

template <typename Self, typename Visitor>
void OLTIdJournal::visitFields(Self& self, Visitor& visitor) {
  visitor.field("domain", self.domain_, Presence::required)
      .field("old_id", self.old_id_, Presence::optional)
      .field("new_id", self.new_id_, Presence::required)
      .field("ts", self.ts_, Presence::required);
}

template class WireStruct<OLTIdJournal>;

OLTIdTracking::OLTIdTracking(Snapshots snapshots, Journals journals, std::string checksum) {
  setSnapshots(std::move(snapshots));
  setJournals(std::move(journals));
  setChecksum(std::move(checksum));
}

template <typename Self, typename Visitor>
void OLTIdTracking::visitFields(Self& self, Visitor& visitor) {
  // Only the snapshots are required, so a record without journals or checksum is still complete.
  visitor.field("snapshots", self.snapshots_, Presence::required)
      .field("journals", self.journals_, Presence::optional)
      .field("checksum", self.checksum_, Presence::optional);
}

template class WireStruct<OLTIdTracking>;

}  // namespace olcommon
