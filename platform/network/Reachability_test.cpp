#include "platform/network/Reachability.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"
#include "platform/network/CaptiveNetwork.h"

namespace network {
namespace {

using device::ConnectionKind;

std::shared_ptr<Reachability> zeroAddressReachability() {
  sockaddr_in zero{};
  zero.sin_family = AF_INET;
  return Reachability::withAddress(reinterpret_cast<const sockaddr*>(&zero), sizeof zero);
}

class ReachabilityTest : public ::testing::Test {
 protected:
  void setConnection(ConnectionKind kind) {
    device_->setConnection(kind);
    device_->dispatch().runUntilIdle();
  }

  device::testing::TemporaryDevice device_;
};

TEST_F(ReachabilityTest, FlagsFollowTheConnectionForEveryKindOfTarget) {
  struct Case {
    ConnectionKind kind;
    ReachabilityFlags flags;
  };
  const std::vector<Case> cases = {
      {ConnectionKind::none, 0},
      {ConnectionKind::wifi, kReachabilityFlagReachable},
      {ConnectionKind::cellular, kReachabilityFlagReachable | kReachabilityFlagIsWWAN},
  };
  sockaddr_in6 ipv6{};
  ipv6.sin6_family = AF_INET6;
  const std::vector<std::shared_ptr<Reachability>> targets = {
      zeroAddressReachability(), Reachability::withHostName("ulogs.ostrel.brenvik.test"),
      Reachability::withAddress(reinterpret_cast<const sockaddr*>(&ipv6), sizeof ipv6)};
  for (const Case& c : cases) {
    SCOPED_TRACE(device::connectionKindName(c.kind));
    setConnection(c.kind);
    EXPECT_EQ(reachabilityFlagsFor(c.kind), c.flags);
    for (const auto& target : targets) {
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->flags(), c.flags);
    }
  }
}

TEST_F(ReachabilityTest, TargetsThatAreNoAddressOrNoNameAreRefused) {
  sockaddr_in ipv4{};
  ipv4.sin_family = AF_INET;
  sockaddr local{};
  local.sa_family = AF_UNIX;
  EXPECT_EQ(Reachability::withHostName(""), nullptr);
  EXPECT_EQ(Reachability::withAddress(nullptr, sizeof ipv4), nullptr);
  EXPECT_EQ(Reachability::withAddress(reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4 - 1), nullptr);
  EXPECT_EQ(Reachability::withAddress(&local, sizeof local), nullptr);
}

TEST_F(ReachabilityTest, ChangesReachTheCallbackOnTheMainQueueWhileScheduled) {
  std::shared_ptr<Reachability> reachability = zeroAddressReachability();
  std::vector<ReachabilityFlags> heard;
  bool onMain = true;
  reachability->setCallback([&](ReachabilityFlags flags) {
    onMain = onMain && dispatch::Queue::main()->isCurrent();
    heard.push_back(flags);
  });
  setConnection(ConnectionKind::none);  // not scheduled yet
  ASSERT_TRUE(reachability->scheduleWithCurrentRunLoop());
  EXPECT_FALSE(reachability->scheduleWithCurrentRunLoop());

  setConnection(ConnectionKind::cellular);
  setConnection(ConnectionKind::wifi);
  device_->setConnection(ConnectionKind::none);
  EXPECT_TRUE(reachability->unschedule());  // the change on its way is dropped
  device_->dispatch().runUntilIdle();
  EXPECT_FALSE(reachability->unschedule());

  EXPECT_EQ(heard, (std::vector<ReachabilityFlags>{kReachabilityFlagReachable | kReachabilityFlagIsWWAN,
                                                   kReachabilityFlagReachable}));
  EXPECT_TRUE(onMain);
}

TEST_F(ReachabilityTest, ASerialQueueIsARunLoopAndAPoolThreadIsNot) {
  std::shared_ptr<Reachability> onSerial = zeroAddressReachability();
  std::shared_ptr<Reachability> onGlobal = zeroAddressReachability();
  std::shared_ptr<Reachability> onThread = zeroAddressReachability();
  auto serial = dispatch::Queue::serial("reachability");
  bool scheduledOnSerial = false, scheduledOnGlobal = true, scheduledOnThread = true, heardOnSerial = false;
  onSerial->setCallback([&](ReachabilityFlags) { heardOnSerial = serial->isCurrent(); });
  serial->async([&] { scheduledOnSerial = onSerial->scheduleWithCurrentRunLoop(); });
  dispatch::Queue::global()->async([&] { scheduledOnGlobal = onGlobal->scheduleWithCurrentRunLoop(); });
  device_->dispatch().runUntilIdle();
  std::thread([&] { scheduledOnThread = onThread->scheduleWithCurrentRunLoop(); }).join();

  setConnection(ConnectionKind::cellular);
  EXPECT_TRUE(scheduledOnSerial);
  EXPECT_TRUE(heardOnSerial);
  EXPECT_FALSE(scheduledOnGlobal);
  EXPECT_FALSE(scheduledOnThread);
}

TEST_F(ReachabilityTest, TheCallbackMayUnscheduleItselfAndADroppedHandleHearsNothing) {
  std::shared_ptr<Reachability> once = zeroAddressReachability();
  int calls = 0;
  once->setCallback([&](ReachabilityFlags) {
    ++calls;
    once->unschedule();
  });
  ASSERT_TRUE(once->scheduleWithCurrentRunLoop());
  std::shared_ptr<Reachability> dropped = zeroAddressReachability();
  dropped->setCallback([&](ReachabilityFlags) { ++calls; });
  ASSERT_TRUE(dropped->scheduleWithCurrentRunLoop());
  dropped.reset();

  setConnection(ConnectionKind::none);
  setConnection(ConnectionKind::wifi);
  EXPECT_EQ(calls, 1);
}

TEST_F(ReachabilityTest, TheCurrentWifiNetworkComesFromTheDeviceOnlyOverWifi) {
  EXPECT_EQ(copySupportedInterfaces(), (std::vector<std::string>{"en0"}));
  EXPECT_EQ(copyCurrentNetworkInfo("en0"),
            (nlohmann::json{{"SSID", "Lindqvist-5G"}, {"BSSID", "a4:5e:60:c1:2b:7f"}}));
  EXPECT_EQ(copyCurrentNetworkInfo("pdp_ip0"), nlohmann::json::object());

  setConnection(ConnectionKind::cellular);
  EXPECT_EQ(copyCurrentNetworkInfo("en0"), nlohmann::json::object());

  device::Description unnamed = device_->description();
  unnamed.connection = ConnectionKind::wifi;
  unnamed.wifiSSID = "";
  device_->setDescription(unnamed);
  EXPECT_EQ(copyCurrentNetworkInfo("en0"), nlohmann::json::object());
}

}  // namespace
}  // namespace network
