// ID tracking: the device identifiers seen, per domain, and the journal of their changes.

#include <functional>
#include <utility>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLInternalUtil.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/internal/CachedWire.h"

namespace olcommon {
namespace {

constexpr const char* kZeroVendorIdentifier = "00000000-0000-0000-0000-000000000000";
constexpr const char* kStaleSnapshot = "oltt0";
constexpr const char* kTrackingChecksum = "checksum";
// A domain whose changes were recorded this often is left as it is.
constexpr std::int64_t kMostChanges = 19;

// The all-zero identifier becomes the empty text, which the tracking treats as a domain without a
// value.
std::string vendorIdentifier() {
  std::string idfv = OLUtils::idfv();
  return idfv == kZeroVendorIdentifier ? std::string() : idfv;
}

// The identifier domains in their order, each with the source of its value.
const std::vector<std::pair<const char*, std::function<std::string()>>>& domains() {
  // Built on first use and then shared. The order of the entries is also the order in which
  // changes enter the journals.
  static const std::vector<std::pair<const char*, std::function<std::string()>>> kDomains = {
      {"mc", OLUtils::deviceMacAddressString},
      {"idfa", OLUtils::olfa},
      {"idfv", vendorIdentifier},
      {"oid", OLUtils::openUDIDString},
      {"halvexid", OLUtils::halvexid},
      {"uop", [] { return OLConfigureCache::textWithKey(internal::kUopMacKey).value_or(""); }},
      {"hostname", OLInternalUtil::Value7},
      {"kid", OLBuildPayload::saveOLKid},
  };
  return kDomains;
}

// The counter has a cache key of its own, such as "olidfaVersionNum" for "idfa", so it outlasts
// the domain's snapshot.
std::string counterKey(const std::string& domain) { return "ol" + domain + "VersionNum"; }

// How often the domain changed: 1 when nothing (or 0) is stored.
std::int64_t changeCount(const std::string& domain) {
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey(counterKey(domain));
  // A stored value that is no integer is read like a missing one.
  const std::int64_t count = stored && stored->is_number_integer() ? stored->get<std::int64_t>() : 0;
  return count == 0 ? 1 : count;
}

std::int64_t nowMS() { return static_cast<std::int64_t>(OLUtils::UTCIntervalMS()); }

// Leaves the old identifier unset, which tells a first sighting from a change: the journal of a
// change carries both.
OLTIdJournal firstSeen(const std::string& domain, const std::string& identity, std::int64_t ts) {
  OLTIdJournal journal;
  journal.setDomain(domain);
  journal.setNew_id(identity);
  journal.setTs(ts);
  return journal;
}

}  // namespace

// The public methods take mutex_ and leave the work to the Locked ones, which expect it to be
// held. The identifier sources therefore run under the lock too.
void OLBuildPayload::buildIdTracking() {
  std::lock_guard lock(mutex_);
  buildIdTrackingLocked();
}

void OLBuildPayload::generateIdTracking() {
  std::lock_guard lock(mutex_);
  generateIdTrackingLocked();
}

void OLBuildPayload::saveIdTracking() {
  std::lock_guard lock(mutex_);
  // With no snapshots in memory there is nothing to save, and storing would replace the cached
  // record with an empty one.
  if (idTracking_.snapshots().empty()) return;
  // The journals are emptied and the snapshots kept, so the next build still has identifiers to
  // compare with.
  idTracking_.setJournals({});
  storeIdTrackingLocked();
}

// Starts afresh: each domain with a value gets a version 1 snapshot and a first journal. The
// result stays in memory until storeIdTrackingLocked is called.
void OLBuildPayload::generateIdTrackingLocked() {
  OLTIdTracking::Snapshots snapshots;
  OLTIdTracking::Journals journals;
  for (const auto& [domain, source] : domains()) {
    const std::string identity = source();
    if (identity.empty()) continue;
    const std::int64_t ts = nowMS();
    snapshots[domain] = OLTIdSnapshot(identity, ts, 1);
    journals.push_back(firstSeen(domain, identity, ts));
  }
  idTracking_ = OLTIdTracking(std::move(snapshots), std::move(journals), kTrackingChecksum);
}

// Compares the stored snapshots with the current identifiers and journals the differences. Without
// a stored record, everything counts as first seen.
void OLBuildPayload::buildIdTrackingLocked() {
  // Before activation the cached record is neither read nor written.
  if (!internal::isActivated()) return;
  std::optional<OLTIdTracking> stored = internal::cachedWire<OLTIdTracking>(internal::kIdTrackingKey);
  if (!stored) {
    generateIdTrackingLocked();
    storeIdTrackingLocked();
    return;
  }
  OLTIdTracking::Snapshots snapshots = stored->snapshots();
  OLTIdTracking::Journals journals;
  snapshots.erase(kStaleSnapshot);
  for (const auto& [domain, source] : domains()) {
    const std::int64_t changes = changeCount(domain);
    // The count starts at 1 and grows with each change, so 19 changes are recorded and bring it to
    // 20. From then on the snapshot stays as it is, even if the identifier disappears.
    if (changes > kMostChanges) continue;
    const std::string identity = source();
    auto snapshot = snapshots.find(domain);
    // A vanished identifier loses its snapshot without a journal, and its counter stays.
    if (identity.empty()) {
      if (snapshot != snapshots.end()) snapshots.erase(snapshot);
      continue;
    }
    const std::int64_t ts = nowMS();
    if (snapshot == snapshots.end()) {
      // The version comes from the counter, so a domain that returns after two changes resumes at
      // 3, not at 1.
      snapshots[domain] = OLTIdSnapshot(identity, ts, static_cast<std::int32_t>(changes));
      journals.push_back(firstSeen(domain, identity, ts));
    } else if (snapshot->second.identity() != identity) {
      // Has to come before setIdentity, which overwrites the old identifier that the journal
      // needs.
      journals.emplace_back(domain, snapshot->second.identity(), identity, ts);
      snapshot->second.setIdentity(identity);
      snapshot->second.setVersion(snapshot->second.version() + 1);
      snapshot->second.setTs(ts);
      // Stored at once for this domain, apart from the tracking record that is written at the end.
      OLConfigureCache::setObject(changes + 1, counterKey(domain));
    }
  }
  stored->setSnapshots(std::move(snapshots));
  // The stored journals are replaced by those of this run, not added to.
  stored->setJournals(std::move(journals));
  stored->setChecksum(kTrackingChecksum);
  // Memory and cache end up with the same record, which saveIdTracking later works on.
  idTracking_ = std::move(*stored);
  storeIdTrackingLocked();
}

void OLBuildPayload::storeIdTrackingLocked() { internal::storeWire(idTracking_, internal::kIdTrackingKey); }

}  // namespace olcommon
