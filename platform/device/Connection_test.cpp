#include "platform/device/Connection.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"

namespace device {
namespace {

using testing::TemporaryDevice;

std::vector<std::string> namesWithAddresses(ConnectionKind kind, bool skipLoopback) {
  std::vector<std::string> names;
  for (const InterfaceAddress& a : interfaceAddresses(kind)) {
    if (skipLoopback && a.loopback) continue;
    switch (a.family) {
      case InterfaceAddress::Family::ipv4: names.push_back(a.name + "/4"); break;
      case InterfaceAddress::Family::ipv6: names.push_back(a.name + "/6"); break;
      case InterfaceAddress::Family::link: names.push_back(a.name + "/link"); break;
    }
  }
  return names;
}

TEST(ConnectionTest, TheInterfaceListFollowsTheConnection) {
  EXPECT_EQ(namesWithAddresses(ConnectionKind::none, false), (std::vector<std::string>{"lo0/4", "lo0/6"}));
  EXPECT_EQ(namesWithAddresses(ConnectionKind::wifi, true), (std::vector<std::string>{"en0/link", "en0/4", "en0/6"}));
  EXPECT_EQ(namesWithAddresses(ConnectionKind::cellular, true), (std::vector<std::string>{"pdp_ip0/link", "pdp_ip0/4", "pdp_ip0/6"}));

  TemporaryDevice device;
  EXPECT_EQ(device->connection().kind(), ConnectionKind::wifi);
  EXPECT_EQ(device->connection().describe(),
            "connection wifi\n"
            "interface lo0 inet 127.0.0.1 netmask 255.0.0.0\n"
            "interface lo0 inet6 ::1 netmask ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
            "interface en0 link a6:3f:9b:27:11:c4\n"
            "interface en0 inet 192.168.31.23 netmask 255.255.255.0 broadcast 192.168.31.255\n"
            "interface en0 inet6 fe80::1c2a:5bff:fe4e:9a01 netmask ffff:ffff:ffff:ffff::\n");
  EXPECT_EQ(connectionKindNamed("cellular"), ConnectionKind::cellular);
  EXPECT_EQ(connectionKindNamed("Wi-Fi"), std::nullopt);
}

TEST(ConnectionTest, ObserversHearOfEachChangeOnTheirQueueUntilTheyLetGo) {
  TemporaryDevice device;
  auto queue = dispatch::Queue::serial("observer");
  std::vector<ConnectionKind> heard;
  bool onTheirQueue = true;
  std::shared_ptr<void> token = device->connection().addObserver(queue, [&](ConnectionKind kind) {
    onTheirQueue = onTheirQueue && queue->isCurrent();
    heard.push_back(kind);
  });
  std::vector<ConnectionKind> heardOnMain;
  std::shared_ptr<void> dropped = device->connection().addObserver(
      dispatch::Queue::main(), [&](ConnectionKind kind) { heardOnMain.push_back(kind); });

  device->setConnection(ConnectionKind::none);
  device->setConnection(ConnectionKind::none);  // no change, nothing to tell
  dropped.reset();                              // its pending call does not come
  device->setConnection(ConnectionKind::cellular);
  device->dispatch().runUntilIdle();

  EXPECT_EQ(heard, (std::vector<ConnectionKind>{ConnectionKind::none, ConnectionKind::cellular}));
  EXPECT_TRUE(onTheirQueue);
  EXPECT_TRUE(heardOnMain.empty());

  device.relaunch();
  EXPECT_EQ(device->connection().kind(), ConnectionKind::cellular);
}

}  // namespace
}  // namespace device
