// ID tracking: which identifiers the device had, per domain, and the journal of their changes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"

namespace olcommon {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kZeroVendorId = "00000000-0000-0000-0000-000000000000";

// Tests drive the builder through the shared instance and judge it by the record it leaves in the
// settings cache, read back by stored().
class OLIdTrackingTest : public testing::EnvelopeLayerTest {
 protected:
  static OLTIdTracking stored() {
    // A missing entry, or one that is not binary, gives a default record; binary bytes that do not
    // decode fail the test.
    std::optional<nlohmann::json> bytes = OLConfigureCache::objectWithKey("olIDTracking");
    OLTIdTracking tracking;
    if (bytes && bytes->is_binary()) {
      EXPECT_TRUE(tracking.read(std::string(bytes->get_binary().begin(), bytes->get_binary().end())).ok());
    }
    return tracking;
  }
  static std::vector<std::string> journalDomains() {
    std::vector<std::string> domains;
    // The record is kept in a local because the loop walks a reference into it, which would dangle
    // if taken from a temporary.
    const OLTIdTracking tracking = stored();
    for (const OLTIdJournal& journal : tracking.journals()) domains.push_back(journal.domain());
    return domains;
  }
  static void build() { OLBuildPayload::sharedInstance().buildIdTracking(); }
  void setVendorIdentifier(const std::string& identifier) {
    // Only the vendor identifier is replaced; the rest of the description, such as what the other
    // domains read, stays as it was.
    device::Description description = device_->description();
    description.vendorIdentifier = identifier;
    device_->setDescription(description);
  }
};

TEST_F(OLIdTrackingTest, NothingIsTrackedBeforeActivation) {
  build();
  EXPECT_FALSE(OLConfigureCache::objectWithKey("olIDTracking"));
}

TEST_F(OLIdTrackingTest, TheFirstRecordHoldsEachDomainWithAValueAndJournalsIt) {
  activate();
  OLConfigureCache::setObject("02:00:00:00:00:01", "ol_uop_mac");
  build();
  const OLTIdTracking tracking = stored();
  EXPECT_EQ(tracking.checksum(), "checksum");
  ASSERT_TRUE(tracking.snapshots().contains("oid"));
  EXPECT_EQ(tracking.snapshots().at("oid").identity(), OLUtils::openUDIDString());
  // Versions start at 1 with the first sighting, not at 0.
  EXPECT_EQ(tracking.snapshots().at("oid").version(), 1);
  EXPECT_EQ(tracking.snapshots().at("uop").identity(), "02:00:00:00:00:01");
  ASSERT_TRUE(tracking.snapshots().contains("hostname"));
  // This domain keeps a digest of the device name, not the name itself.
  EXPECT_EQ(tracking.snapshots().at("hostname").identity(), OLUtils::md5("Ada's iPhone"));
  EXPECT_THAT(journalDomains(), Contains("uop"));

  OLBuildPayload::sharedInstance().saveIdTracking();
  EXPECT_THAT(stored().journals(), IsEmpty()) << "an accepted answer empties the journal";
  EXPECT_TRUE(stored().snapshots().contains("uop"));
}

TEST_F(OLIdTrackingTest, AnAllZeroVendorIdentifierCountsAsNoneAndRemovesItsSnapshot) {
  activate();
  setVendorIdentifier("6A1B3C2D-0000-4000-8000-00000000A001");
  build();
  ASSERT_TRUE(stored().snapshots().contains("idfv"));
  setVendorIdentifier(kZeroVendorId);
  // The first run starts from a record that holds idfv, the second from one that no longer does.
  // Neither may leave a journal entry for the domain.
  for (int run = 0; run < 2; ++run) {
    build();
    EXPECT_FALSE(stored().snapshots().contains("idfv"));
    EXPECT_THAT(journalDomains(), Not(Contains("idfv"))) << "run " << run;
  }
}

TEST_F(OLIdTrackingTest, ADomainChangedNineteenTimesIsLeftAsItIs) {
  activate();
  OLConfigureCache::setObject("mac-0", "ol_uop_mac");
  build();
  for (int change = 1; change <= 19; ++change) {
    OLConfigureCache::setObject("mac-" + std::to_string(change), "ol_uop_mac");
    build();
    // The value mac-0 was version 1, so change n gives version n + 1 and mac-19 ends at version
    // 20.
    const OLTIdSnapshot snapshot = stored().snapshots().at("uop");
    EXPECT_EQ(snapshot.identity(), "mac-" + std::to_string(change));
    EXPECT_EQ(snapshot.version(), change + 1);
    EXPECT_THAT(journalDomains(), Contains("uop"));
  }
  // The domain's own counter in the cache has reached 20 too; from here on a new value is ignored.
  EXPECT_EQ(OLConfigureCache::objectWithKey("oluopVersionNum"), 20);
  OLConfigureCache::setObject("mac-20", "ol_uop_mac");
  build();
  EXPECT_EQ(stored().snapshots().at("uop").identity(), "mac-19");
  // Below the limit a missing value removes the snapshot, as idfv shows; at the limit the snapshot
  // outlives it.
  OLConfigureCache::removeObjectForKey("ol_uop_mac");
  build();
  EXPECT_EQ(stored().snapshots().at("uop").identity(), "mac-19") << "not even a missing value changes it";
  // No saveIdTracking() ran in this test, so the entry seen after change 19 went away through
  // builds alone.
  EXPECT_THAT(journalDomains(), Not(Contains("uop")));
}

TEST_F(OLIdTrackingTest, ARecordOfTheWrongKindIsMadeAfresh) {
  activate();
  // First an entry that is not binary at all, then binary data that is no valid record; both must
  // end in a readable one.
  OLConfigureCache::setObject("not data", "olIDTracking");
  build();
  EXPECT_TRUE(stored().snapshots().contains("oid"));
  OLConfigureCache::setObject(nlohmann::json::binary({0x0d, 0x00, 0x01, 0x0b, 0x0c, 0x7f, 0xff}), "olIDTracking");
  build();
  EXPECT_TRUE(stored().snapshots().contains("oid")) << "what a damaged record held is read again";
}

}  // namespace
}  // namespace olcommon
