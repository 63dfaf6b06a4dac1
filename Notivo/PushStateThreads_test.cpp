// The installation and the persisted push state used at once from the main thread, a global queue
// and the work queue, as the public interface, the service requests and the component use them.

#include <gtest/gtest.h>

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/testing/PushTest.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/dispatch/Queue.h"

namespace notivo {
namespace {

class PushStateThreadsTest : public testing::PushTest {};

TEST_F(PushStateThreadsTest, TheThreeQueuesShareTheStateSafely) {
  constexpr int kRounds = 200;
  OLPInstallation& installation = OLPInstallation::currentInstallation();
  OLPCoreData& coreData = OLPCoreData::sharedInstance();
  auto globalWork = [&] {
    for (int i = 0; i < kRounds; ++i) {
      installation.setDeviceTokenData(raw(32, static_cast<char>('a' + i % 3)));
      coreData.setReportPolicy(i % 3);
      (void)installation.deviceToken();
      (void)coreData.msgCache().count();
    }
  };
  auto workQueueWork = [&] {
    for (int i = 0; i < kRounds; ++i) {
      coreData.setToken(raw(32, 'w'));
      coreData.setTagPolicy(i % 2);
      (void)installation.oldDeviceToken();
      (void)coreData.reportPolicy();
    }
  };
  dispatch::Queue::global()->async(globalWork);
  olcommon::OLWorkDispatch::getWorkQueue()->async(workQueueWork);
  for (int i = 0; i < kRounds; ++i) {
    installation.setOldDeviceTokenData(raw(32, 'o'));
    installation.setBadgeClear(i % 2 == 0);
    coreData.setNotificationstate(i % 2 ? "true" : "false");
    OLHashArray cache;
    cache.addObject(i, "k");
    coreData.setMsgCache(cache);
    (void)coreData.tagPolicy();
  }
  drain();
  EXPECT_EQ(coreData.token(), raw(32, 'w'));
  EXPECT_EQ(installation.oldDeviceToken(), hex('o'));
  EXPECT_EQ(coreData.msgCache().count(), 1u);
}

}  // namespace
}  // namespace notivo
