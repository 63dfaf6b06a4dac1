/*
 * Checks on the device's controllable clock that an unended task expires on the main queue exactly
 * at the allowance, and that an ended one does not.
 */
#include "platform/ui/BackgroundTasks.h"

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"

namespace ui {
namespace {

TEST(BackgroundTasksTest, ATaskNotEndedExpiresAfterTheAllowanceAndATaskEndedNever) {
  device::testing::TemporaryDevice device;
  BackgroundTasks tasks;
  int expired = 0, endedExpired = 0;
  bool onMain = false;
  tasks.begin([&] {
    ++expired;
    onMain = dispatch::isMainThread();
  });
  BackgroundTaskIdentifier ended = tasks.begin([&] { ++endedExpired; });
  EXPECT_NE(ended, UIBackgroundTaskInvalid);
  EXPECT_EQ(tasks.count(), 2u);
  tasks.end(ended);
  // Ending the same task twice must be harmless.
  tasks.end(ended);

  // With an allowance of 30 seconds this stops at 29.999, where nothing may have expired. The last
  // 0.001 then reaches the deadline.
  device->dispatch().runFor(BackgroundTasks::kAllowanceSeconds - 0.001);
  EXPECT_EQ(expired, 0);
  device->dispatch().runFor(0.001);
  EXPECT_EQ(expired, 1);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(endedExpired, 0);
  EXPECT_EQ(tasks.count(), 0u);
}

}  // namespace
}  // namespace ui
