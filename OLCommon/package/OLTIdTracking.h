/*
 * Declares the stored form of identifier tracking: a record holds one snapshot per domain and a
 * list of journal entries for changes. Each struct wraps its members in WireField, which keeps a
 * value together with whether it was set, and lists them for its WireStruct base through a private
 * visitFields. The structs only hold data; deciding when a version rises or a journal is emptied
 * is left to the code that builds the record.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "OLCommon/package/WireField.h"
#include "OLCommon/package/WireStruct.h"

// The record of the device identifiers seen and their changes, as the settings cache keeps it.
// Times are milliseconds since 1970. See OLEnvelope.h for what every wire struct offers.
namespace olcommon {

// The identifier last seen in one identifier domain, and how many times it has changed.
class OLTIdSnapshot : public WireStruct<OLTIdSnapshot> {
 public:
  OLTIdSnapshot() = default;
  // Marks all three fields as set, unlike the default constructor, which calls no setter.
  OLTIdSnapshot(std::string identity, std::int64_t ts, std::int32_t version);

  // The reference points into this snapshot and must not outlive it; the same holds for the other
  // getters that return references.
  const std::string& identity() const { return identity_.value(); }
  void setIdentity(std::string identity) { identity_.set(std::move(identity)); }
  bool identityIsSet() const { return identity_.isSet(); }
  void unsetIdentity() { identity_.unset(); }

  std::int64_t ts() const { return ts_.value(); }
  void setTs(std::int64_t ts) { ts_.set(ts); }
  bool tsIsSet() const { return ts_.isSet(); }
  void unsetTs() { ts_.unset(); }

  // Counts from 1 for the first identifier seen, so a domain that has changed 19 times stands at
  // 20.
  std::int32_t version() const { return version_.value(); }
  void setVersion(std::int32_t version) { version_.set(version); }
  bool versionIsSet() const { return version_.isSet(); }
  void unsetVersion() { version_.unset(); }

  // Compares the time and version too, so the same identifier seen at another time makes an
  // unequal snapshot.
  friend bool operator==(const OLTIdSnapshot&, const OLTIdSnapshot&) = default;

 private:
  // Lets the base reach the private struct name and visitFields.
  friend WireStruct<OLTIdSnapshot>;
  static constexpr const char* kStructName = "IdSnapshot";
  // Self is a template parameter so that one field list can serve both const and mutable objects.
  template <typename Self, typename Visitor>
  static void visitFields(Self& self, Visitor& visitor);

  WireField<std::string> identity_;
  WireField<std::int64_t> ts_;
  WireField<std::int32_t> version_;
};

// One change of a domain's identifier; a first sighting has no old_id.
class OLTIdJournal : public WireStruct<OLTIdJournal> {
 public:
  OLTIdJournal() = default;
  // Sets old_id even when it is given an empty string. For a first sighting, call unsetOld_id()
  // afterwards or use the default constructor and setters.
  OLTIdJournal(std::string domain, std::string old_id, std::string new_id, std::int64_t ts);

  const std::string& domain() const { return domain_.value(); }
  void setDomain(std::string domain) { domain_.set(std::move(domain)); }
  bool domainIsSet() const { return domain_.isSet(); }
  void unsetDomain() { domain_.unset(); }

  const std::string& old_id() const { return old_id_.value(); }
  void setOld_id(std::string old_id) { old_id_.set(std::move(old_id)); }
  // Tells a first sighting from a change, which the text of old_id alone would not do reliably.
  bool old_idIsSet() const { return old_id_.isSet(); }
  void unsetOld_id() { old_id_.unset(); }

  const std::string& new_id() const { return new_id_.value(); }
  void setNew_id(std::string new_id) { new_id_.set(std::move(new_id)); }
  bool new_idIsSet() const { return new_id_.isSet(); }
  void unsetNew_id() { new_id_.unset(); }

  std::int64_t ts() const { return ts_.value(); }
  void setTs(std::int64_t ts) { ts_.set(ts); }
  bool tsIsSet() const { return ts_.isSet(); }
  void unsetTs() { ts_.unset(); }

  friend bool operator==(const OLTIdJournal&, const OLTIdJournal&) = default;

 private:
  friend WireStruct<OLTIdJournal>;
  static constexpr const char* kStructName = "IdJournal";
  template <typename Self, typename Visitor>
  static void visitFields(Self& self, Visitor& visitor);

  WireField<std::string> domain_;
  // The only optional field of an entry; the other three are required on the wire.
  WireField<std::string> old_id_;
  WireField<std::string> new_id_;
  WireField<std::int64_t> ts_;
};

// Snapshots by identifier domain, the changes since the last accepted upload, and a checksum.
class OLTIdTracking : public WireStruct<OLTIdTracking> {
 public:
  using Snapshots = std::map<std::string, OLTIdSnapshot>;
  using Journals = std::vector<OLTIdJournal>;

  OLTIdTracking() = default;
  // Takes its arguments by value and moves them in, so a caller that is done with its containers
  // can move them and avoid a copy.
  OLTIdTracking(Snapshots snapshots, Journals journals, std::string checksum);

  const Snapshots& snapshots() const { return snapshots_.value(); }
  // Replaces the whole map. As the getter is const, changing one domain means copying the map,
  // editing the copy and setting it again.
  void setSnapshots(Snapshots snapshots) { snapshots_.set(std::move(snapshots)); }
  bool snapshotsIsSet() const { return snapshots_.isSet(); }
  void unsetSnapshots() { snapshots_.unset(); }

  const Journals& journals() const { return journals_.value(); }
  // Also replaces the whole list; an empty list still counts as set, whereas unsetJournals() drops
  // the field.
  void setJournals(Journals journals) { journals_.set(std::move(journals)); }
  bool journalsIsSet() const { return journals_.isSet(); }
  void unsetJournals() { journals_.unset(); }

  const std::string& checksum() const { return checksum_.value(); }
  void setChecksum(std::string checksum) { checksum_.set(std::move(checksum)); }
  bool checksumIsSet() const { return checksum_.isSet(); }
  void unsetChecksum() { checksum_.unset(); }

  friend bool operator==(const OLTIdTracking&, const OLTIdTracking&) = default;

 private:
  friend WireStruct<OLTIdTracking>;
  static constexpr const char* kStructName = "IdTracking";
  template <typename Self, typename Visitor>
  static void visitFields(Self& self, Visitor& visitor);

  // Being a map, it holds at most one snapshot per domain.
  WireField<Snapshots> snapshots_;
  // A vector, so entries keep the order they were added in and a domain may appear more than once.
  WireField<Journals> journals_;
  WireField<std::string> checksum_;
};

// Defined once, in the struct's source; other sources use that definition.
extern template class WireStruct<OLTIdSnapshot>;
extern template class WireStruct<OLTIdJournal>;
extern template class WireStruct<OLTIdTracking>;

}  // namespace olcommon
