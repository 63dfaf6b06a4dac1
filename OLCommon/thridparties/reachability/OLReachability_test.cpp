/*
 * Checks the reachability monitor at three levels: the pure mapping from flags to status, monitors
 * that read a simulated device's connection, and the settings cache that relies on such a monitor.
 * The tests change the device's connection, call drain to let queued work run, and then compare
 * what was heard. The fixture listens for monitor notifications throughout, so a test can also
 * show that none came.
 */
#include "OLCommon/thridparties/reachability/OLReachability.h"

#include <netinet/in.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;

// Records the address of the monitor named by each notification. The observer captures `this`, so
// the destructor removes it before heard_ goes.
class OLReachabilityTest : public testing::LibraryTest {
 protected:
  ~OLReachabilityTest() override { device_->notificationCenter().removeObserver(token_); }

  // The letters of the flags' debug lines, in the order written.
  std::vector<std::string> flagLines() const {
    std::vector<std::string> letters;
    for (const auto& line : logManager_.linesWithFormat("Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s\n")) {
      std::string text;
      // Joins the nine letters into the form the cases use, with a space after the second: "-R
      // t----ld". The tenth argument is the function name, checked below.
      for (std::size_t i = 0; i < 9; ++i) text += line.arguments.at(i).get<std::string>() + (i == 1 ? " " : "");
      EXPECT_EQ(line.arguments.at(9), "networkStatusForFlags");
      EXPECT_EQ(line.component, kLogComponentCommon);
      EXPECT_EQ(line.flag, kLogFlagInfo);
      letters.push_back(text);
    }
    return letters;
  }

  // Every monitor notification heard, by the monitor it names.
  std::vector<const void*> heard_;
  // Declared after heard_, so the list exists before the observer that fills it is added.
  const foundation::NotificationCenter::Token token_ = device_->notificationCenter().addObserver(
      kOLNetworkReachabilityChangedNotification,
      [this](const foundation::Notification& notification) { heard_.push_back(notification.object.get()); });
};

TEST_F(OLReachabilityTest, TheStatusOfEachSetOfFlags) {
  using namespace network;
  struct Case {
    ReachabilityFlags flags;
    std::int32_t status;
    const char* letters;
  };
  // Neighbouring cases differ by few flags, to show which one tips the result: ConnectionOnDemand
  // lifts a required connection from 0 to 1, and InterventionRequired takes it back to 0. The last
  // case sets the three flags that are logged but do not affect the status.
  const Case cases[] = {
      {0, 0, "-- -------"},
      {kReachabilityFlagIsWWAN, 0, "W- -------"},
      {kReachabilityFlagReachable, 1, "-R -------"},
      {kReachabilityFlagReachable | kReachabilityFlagConnectionRequired, 0, "-R -c-----"},
      {kReachabilityFlagReachable | kReachabilityFlagConnectionRequired | kReachabilityFlagConnectionOnDemand, 1,
       "-R -c--D--"},
      {kReachabilityFlagReachable | kReachabilityFlagConnectionRequired | kReachabilityFlagConnectionOnDemand |
           kReachabilityFlagInterventionRequired,
       0, "-R -c-iD--"},
      {kReachabilityFlagReachable | kReachabilityFlagConnectionRequired | kReachabilityFlagConnectionOnTraffic, 1,
       "-R -cC----"},
      {kReachabilityFlagReachable | kReachabilityFlagIsWWAN, 2, "WR -------"},
      {kReachabilityFlagReachable | kReachabilityFlagIsWWAN | kReachabilityFlagConnectionRequired |
           kReachabilityFlagInterventionRequired,
       2, "WR -c-i---"},
      {kReachabilityFlagReachable | kReachabilityFlagTransientConnection | kReachabilityFlagIsLocalAddress |
           kReachabilityFlagIsDirect,
       1, "-R t----ld"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    EXPECT_EQ(OLReachability::networkStatusForFlags(c.flags), c.status);
    expected.push_back(c.letters);
  }
  // Comparing whole lists also proves that each call wrote exactly one line, in call order.
  EXPECT_EQ(flagLines(), expected);
}

TEST_F(OLReachabilityTest, AMonitorReadsTheDevicesConnection) {
  std::shared_ptr<OLReachability> internet = OLReachability::reachabilityForInternetConnection();
  std::shared_ptr<OLReachability> host = OLReachability::reachabilityWithHostName("brenvik.test");
  ASSERT_TRUE(internet && host);
  // The same two monitors serve all three kinds, so a status remembered from an earlier kind would
  // fail here.
  const std::pair<device::ConnectionKind, std::int32_t> cases[] = {
      {device::ConnectionKind::wifi, 1}, {device::ConnectionKind::cellular, 2}, {device::ConnectionKind::none, 0}};
  for (const auto& [kind, status] : cases) {
    device_->setConnection(kind);
    EXPECT_EQ(internet->currentReachabilityStatus(), status);
    EXPECT_EQ(host->currentReachabilityStatus(), status);
    EXPECT_FALSE(internet->connectionRequired());
  }

  // Handles the system refuses come back as null monitors: an empty name, a null address, and an
  // IPv4 address whose length is given as 8, shorter than the structure. A full IPv6 address is
  // accepted.
  EXPECT_FALSE(OLReachability::reachabilityWithHostName(""));
  EXPECT_FALSE(OLReachability::reachabilityWithAddress(nullptr, 0));
  sockaddr_in wrongLength{};
  wrongLength.sin_family = AF_INET;
  EXPECT_FALSE(OLReachability::reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&wrongLength), 8));
  sockaddr_in6 ipv6{};
  ipv6.sin6_family = AF_INET6;
  EXPECT_TRUE(OLReachability::reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&ipv6), sizeof ipv6));
}

TEST_F(OLReachabilityTest, EachChangeIsPostedWithItsMonitorUntilTheNotifierStops) {
  std::shared_ptr<OLReachability> monitor = OLReachability::reachabilityForInternetConnection();
  ASSERT_TRUE(monitor->startNotifier());
  // The refused second start leaves the first in force, and the two changes below are still heard
  // once each.
  EXPECT_FALSE(monitor->startNotifier()) << "already scheduled";
  device_->setConnection(device::ConnectionKind::none);
  device_->setConnection(device::ConnectionKind::cellular);
  drain();
  EXPECT_THAT(heard_, ElementsAre(monitor.get(), monitor.get()));

  monitor->stopNotifier();
  device_->setConnection(device::ConnectionKind::wifi);
  drain();
  // Still the two from before: the change to Wi-Fi came after the stop. The monitor can be started
  // again afterwards.
  EXPECT_EQ(heard_.size(), 2u);

  ASSERT_TRUE(monitor->startNotifier());
  // Kept only to be printed; the monitor it points to is gone by the time of the message.
  const void* gone = monitor.get();
  device_->setConnection(device::ConnectionKind::none);
  // The change is made while the monitor lives, but the monitor goes before the queue runs. The
  // callback's weak pointer then finds nothing, so the count stays at 2.
  monitor.reset();
  drain();
  EXPECT_EQ(heard_.size(), 2u) << "a monitor that went before its turn posts nothing, at " << gone;
}

TEST_F(OLReachabilityTest, OffAMainQueueTheNotifierCannotStart) {
  std::shared_ptr<OLReachability> monitor = OLReachability::reachabilityForInternetConnection();
  // Starts as true, so the test also fails if the block does not run. The block captures locals by
  // reference, which holds because drain runs it before they go.
  bool started = true;
  dispatch::Queue::global()->async([&] { started = monitor->startNotifier(); });
  drain();
  EXPECT_FALSE(started);
}

// Follows a change one step further: the monitor notifies the cache, which updates eNetStatus and
// posts a notification of its own carrying the new status.
TEST_F(OLReachabilityTest, TheSettingsCacheFollowsItsMonitor) {
  OLConfigureCache& cache = OLConfigureCache::sharedInstance();
  ASSERT_TRUE(cache.internetReachability());
  std::vector<std::int32_t> announced;
  const auto token = device_->notificationCenter().addObserver(kOLReachabilityChangedNotificationFromOLCommon,
                                            [&](const foundation::Notification& n) {
                                              // Here the object is the status number itself,
                                              // unlike the monitor's notification, whose object is
                                              // the monitor.
                                              announced.push_back(*std::static_pointer_cast<std::int32_t>(n.object));
                                            });
  drain();
  EXPECT_EQ(cache.eNetStatus(), 1);
  device_->setConnection(device::ConnectionKind::cellular);
  drain();
  EXPECT_EQ(cache.eNetStatus(), 2);
  device_->setConnection(device::ConnectionKind::none);
  drain();
  EXPECT_EQ(cache.eNetStatus(), 0);
  // Only the two changes are announced; the starting status of 1 is readable from the cache but is
  // not in the list.
  EXPECT_THAT(announced, ElementsAre(2, 0));
  // The fixture's observer heard the same two changes from the cache's own monitor, which shows
  // where the announcements came from.
  EXPECT_THAT(heard_, ElementsAre(cache.internetReachability().get(), cache.internetReachability().get()));
  // This observer writes to the local `announced`, so it has to be removed before the test
  // returns.
  device_->notificationCenter().removeObserver(token);
}

}  // namespace
}  // namespace olcommon
