/*
 * Checks how apps on one device come to share an identifier, using the test device's user defaults
 * and its named pasteboard slots. A test typically seeds or damages that storage, asks for the
 * value, then compares the local record with the slots. The answer is kept for the process, so
 * relaunch() stands between two calls wherever stored state has to be read again. Removing the
 * local record after a relaunch makes the same process look like a different app.
 */
#include "OLCommon/OLOpenUDID.h"

#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Pasteboard.h"

namespace olcommon {
namespace {

constexpr const char* kSlot0 = "org.OpenUDID.slot.0";
constexpr const char* kSlot1 = "org.OpenUDID.slot.1";

class OLOpenUDIDTest : public testing::LibraryTest {
 protected:
  // Passes false so that looking at a slot does not create it; a slot that does not exist reads as
  // JSON null, while one without a usable record reads as an empty object.
  static nlohmann::json slot(const char* name) {
    std::shared_ptr<ui::Pasteboard> pasteboard = ui::Pasteboard::withName(name, false);
    return pasteboard ? OLOpenUDID::_getDictFromPasteboard(*pasteboard) : nlohmann::json();
  }
  static nlohmann::json localRecord() {
    return foundation::UserDefaults::standard()->dictionaryForKey("OpenUDID").value_or(nullptr);
  }
  // The next launch of another app on the same device: its own empty defaults, the same slots.
  void launchAnotherApp() {
    // With the record gone, the app no longer knows which slot it wrote, yet the slots still carry
    // the shared identifier for it to adopt.
    relaunch();
    foundation::UserDefaults::standard()->removeObjectForKey("OpenUDID");
  }
  // Writes raw bytes instead of going through _setDict, so a test can plant content that is not an
  // archive at all.
  static void fillSlot(const char* name, std::string_view bytes) {
    std::shared_ptr<ui::Pasteboard> pasteboard = ui::Pasteboard::withName(name, true);
    pasteboard->setPersistent(true);
    pasteboard->setData(bytes, "org.OpenUDID");
  }
};

TEST_F(OLOpenUDIDTest, AFreshDeviceGetsANewIdentifierInSlotZero) {
  foundation::Error status;
  const std::string value = OLOpenUDID::valueWithError(&status);
  EXPECT_EQ(value.size(), 40u);
  EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(status, (foundation::Error{"org.OpenUDID", 0, "OpenUDID succesfully retrieved"}));

  // The slot must mirror the whole local record, not just the identifier, hence the comparison of
  // both objects below.
  const nlohmann::json record = localRecord();
  EXPECT_EQ(record["OpenUDID"], value);
  EXPECT_EQ(record["OpenUDID_slot"], kSlot0);
  EXPECT_TRUE(record["OpenUDID_createdTS"].is_number());
  EXPECT_EQ(slot(kSlot0), record);
  EXPECT_TRUE(ui::Pasteboard::withName(kSlot0, false)->isPersistent());

  // The second call returns the same value from the process cache; only the description tells the
  // two cases apart, as both carry code 0.
  EXPECT_EQ(OLOpenUDID::valueWithError(&status), value);
  EXPECT_EQ(status.localizedDescription, "OpenUDID in cache from first call");
}

TEST_F(OLOpenUDIDTest, ASlotThatCannotBeStoredIsNotClaimed) {
  // A plain file takes the place of the pasteboard storage, so persistent pasteboards cannot be
  // stored; the identifier must still be made and kept locally, with no slot named in the record.
  ASSERT_TRUE(foundation::removeItem(device_->pasteboardsPath()));
  ASSERT_TRUE(foundation::writeFile(device_->pasteboardsPath(), "no place for pasteboards"));
  const std::string value = OLOpenUDID::value();
  EXPECT_EQ(value.size(), 40u);
  EXPECT_EQ(localRecord()["OpenUDID"], value);
  EXPECT_FALSE(localRecord().contains("OpenUDID_slot"));
  EXPECT_EQ(logManager_.linesWithFormat("The OpenUDID slot %@ could not be stored.").size(), 1u);
}

TEST_F(OLOpenUDIDTest, ARelaunchFindsItsOwnSlotAgain) {
  const std::string value = OLOpenUDID::value();
  relaunch();
  foundation::Error status;
  EXPECT_EQ(OLOpenUDID::valueWithError(&status), value);
  EXPECT_EQ(status.code, 0);
  // The record led the app back to slot 0; a second slot would mean it had taken itself for a new
  // app.
  EXPECT_FALSE(ui::Pasteboard::withName(kSlot1, false));
}

TEST_F(OLOpenUDIDTest, TwoAppsOnOneDeviceAgreeAndEachKeepsASlot) {
  const std::string first = OLOpenUDID::value();
  launchAnotherApp();
  EXPECT_EQ(OLOpenUDID::value(), first);
  EXPECT_EQ(slot(kSlot1)["OpenUDID"], first);
  // Same identifier, different app ids: the app id is what tells the owners of two slots apart.
  EXPECT_NE(slot(kSlot1)["OpenUDID_appUID"], slot(kSlot0)["OpenUDID_appUID"]);
  EXPECT_EQ(OLUtils::openUDIDString(), first);
  EXPECT_EQ(foundation::UserDefaults::standard()->stringForKey("olOidStr"), first);
}

TEST_F(OLOpenUDIDTest, AnAppThatOptedOutReadsZeros) {
  const std::string value = OLOpenUDID::value();
  OLOpenUDID::setOptOut(true);
  foundation::Error status;
  EXPECT_EQ(OLOpenUDID::valueWithError(&status), std::string(40, '0'));
  EXPECT_EQ(status.code, 1);
  EXPECT_EQ(status.localizedDescription.rfind("Application with unique id ", 0), 0u);
  // Opting out must outlast the process, and must not overwrite the real identifier, which comes
  // back after opting in again.
  relaunch();
  EXPECT_EQ(OLOpenUDID::value(), std::string(40, '0'));
  OLOpenUDID::setOptOut(false);
  EXPECT_EQ(OLOpenUDID::value(), value);
}

TEST_F(OLOpenUDIDTest, JunkInTheSlotsIsPassedOverAndAStoredIdentifierStays) {
  // Slot 0 is no archive and slot 1 holds a number where the identifier belongs, so neither has a
  // vote. Slots 2 and 3 agree on forty 'a's, against forty 'b's in the local record. The stored
  // value wins with code 2, and slot 0, counted as free, is claimed for it.
  fillSlot(kSlot0, "not an archive");
  fillSlot(kSlot1, foundation::archivedData({{"OpenUDID", 42}, {"OpenUDID_appUID", "x"}}));
  fillSlot("org.OpenUDID.slot.2", foundation::archivedData({{"OpenUDID", std::string(40, 'a')}}));
  fillSlot("org.OpenUDID.slot.3", foundation::archivedData({{"OpenUDID", std::string(40, 'a')}}));
  foundation::UserDefaults::standard()->setObject({{"OpenUDID", std::string(40, 'b')}}, "OpenUDID");

  foundation::Error status;
  EXPECT_EQ(OLOpenUDID::valueWithError(&status), std::string(40, 'b'));
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(slot(kSlot0)["OpenUDID"], std::string(40, 'b'));
  EXPECT_EQ(localRecord()["OpenUDID_slot"], kSlot0);
}

TEST_F(OLOpenUDIDTest, TheApplicationIdComesFromTheRecordUnlessTheDefaultsKeySetsIt) {
  OLOpenUDID::value();
  // A snapshot from before the id changes. After the relaunch the app goes by the id from the
  // defaults key and writes slot 1, leaving its earlier id behind in this copy.
  const nlohmann::json ownSlot = slot(kSlot0);
  foundation::UserDefaults::standard()->setObject("set-by-the-app", "OpenUDID_appUID");
  relaunch();
  OLOpenUDID::value();
  EXPECT_EQ(slot(kSlot1)["OpenUDID_appUID"], "set-by-the-app");
  EXPECT_NE(ownSlot["OpenUDID_appUID"], "set-by-the-app");
}

}  // namespace
}  // namespace olcommon
