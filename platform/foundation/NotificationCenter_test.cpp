/*
 * Exercises the notification centre of a temporary device: order, object filters, changes during a
 * post, queues and threads. Observers on the posting thread append to one plain list, which the
 * tests compare with the expected sequence. Deliveries through queues finish only once the
 * device's dispatch runs until idle, so those tests drain it before they look at results.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Runtime.h"

namespace foundation {
namespace {

struct Frame {
  double x, y, width, height;
};

class NotificationCenterTest : public ::testing::Test {
 protected:
  // An observer that logs "<label>:<name>" for each notification it gets.
  NotificationCenter::Token logAs(const std::string& label, const std::string& name,
                                  const std::shared_ptr<void>& object = nullptr) {
    return center_.addObserver(
        name, [this, label](const Notification& n) { calls_.push_back(label + ":" + n.name); }, object);
  }

  device::testing::TemporaryDevice device_;
  // Must come after device_, since members are built in order and defaultCenter asks the current
  // device.
  NotificationCenter& center_ = NotificationCenter::defaultCenter();
  std::vector<std::string> calls_;  // observers called on the posting thread only
};

TEST_F(NotificationCenterTest, DeliversToObserversOfTheNameInOrderAdded) {
  auto sender = std::make_shared<int>(1);
  Notification got;
  center_.addObserver("KeyboardWillShow", [&](const Notification& n) {
    got = n;
    calls_.push_back("first");
  });
  logAs("second", "KeyboardWillShow");
  logAs("other", "KeyboardWillHide");

  center_.post("KeyboardWillShow", sender, {{"frame", Frame{0, 500, 390, 344}}, {"duration", 0.25}});

  EXPECT_EQ(calls_, (std::vector<std::string>{"first", "second:KeyboardWillShow"}));
  EXPECT_EQ(got.name, "KeyboardWillShow");
  EXPECT_EQ(got.object, sender);
  ASSERT_NE(got.value<Frame>("frame"), nullptr);
  EXPECT_EQ(got.value<Frame>("frame")->y, 500);
  ASSERT_NE(got.value<double>("duration"), nullptr);
  EXPECT_EQ(*got.value<double>("duration"), 0.25);
  // The lookup needs the exact stored type: 0.25 went in as a double, so asking for an int gives
  // null and no conversion.
  EXPECT_EQ(got.value<int>("duration"), nullptr);
  EXPECT_EQ(got.value<double>("missing"), nullptr);
}

TEST_F(NotificationCenterTest, ObjectFilterMatchesByIdentity) {
  auto watched = std::make_shared<std::string>("same text");
  // Equal text in a separate allocation, so only a comparison by address can tell the two apart.
  auto lookalike = std::make_shared<std::string>("same text");
  logAs("watched", "Changed", watched);
  logAs("any", "Changed");

  center_.post("Changed", watched);
  center_.post("Changed", lookalike);
  center_.post("Changed");
  watched.reset();  // a filter on an object that is gone matches nothing
  // The locked filter and the posted object are both null here, the one case where comparing bare
  // pointers would match by mistake.
  center_.post("Changed");

  EXPECT_EQ(calls_, (std::vector<std::string>{"watched:Changed", "any:Changed", "any:Changed", "any:Changed",
                                              "any:Changed"}));
}

TEST_F(NotificationCenterTest, ObserversChangedDuringAPost) {
  NotificationCenter::Token removedByFirst = 0;
  NotificationCenter::Token removesItself = 0;
  center_.addObserver("Posted", [&](const Notification&) {
    calls_.push_back("first");
    // On the second post this token is already gone, and removing it again does nothing.
    center_.removeObserver(removedByFirst);
    // Each run of the first callback adds another such observer: the one from post one hears post
    // two, and the one from post two hears nothing.
    logAs("added", "Posted");
  });
  removedByFirst = logAs("removed by first", "Posted");
  removesItself = center_.addObserver("Posted", [&](const Notification&) {
    calls_.push_back("removes itself");
    center_.removeObserver(removesItself);
  });

  center_.post("Posted");
  center_.post("Posted");

  // An observer added during a post hears from the next post on.
  EXPECT_EQ(calls_, (std::vector<std::string>{"first", "removes itself", "first", "added:Posted"}));
}

TEST_F(NotificationCenterTest, DeliversOnTheNamedQueue) {
  auto serial = dispatch::Queue::serial("test.observer");
  std::vector<std::string> seen;  // touched on the main thread, or on the serial queue before idle
  bool onSerial = false;
  center_.addObserver("Posted", [&](const Notification&) { onSerial = serial->isCurrent(); }, nullptr, serial);
  center_.addObserver(
      "Posted", [&](const Notification& n) { seen.push_back(n.value<std::string>("from") ? *n.value<std::string>("from") : "?"); },
      nullptr, dispatch::Queue::main());

  center_.post("Posted", nullptr, {{"from", std::string("main")}});
  EXPECT_EQ(seen, std::vector<std::string>{"main"});  // already on the main queue: at once
  // The global queue is not the main queue, so this delivery is queued on main and waits for the
  // drain below.
  dispatch::Queue::global()->async([&] { center_.post("Posted", nullptr, {{"from", std::string("global")}}); });
  device_->dispatch().runUntilIdle();

  EXPECT_TRUE(onSerial);
  EXPECT_EQ(seen, (std::vector<std::string>{"main", "global"}));
}

TEST_F(NotificationCenterTest, ObserverRemovedBeforeItsQueuedDeliveryIsNotCalled) {
  auto serial = dispatch::Queue::serial("test.busy");
  // Atomic because a delivery would write it from the serial queue, not from the test's own code.
  std::atomic<bool> called{false};
  auto token =
      center_.addObserver("Posted", [&](const Notification&) { called = true; }, nullptr, serial);
  // Holds the queue so that the delivery waits behind it.
  std::mutex mutex;
  std::unique_lock hold(mutex);
  serial->async([&] { std::lock_guard wait(mutex); });

  // Queues the delivery behind the blocked task; the removal that follows marks the observer, so
  // the delivery finds the mark and skips the callback.
  center_.post("Posted");
  center_.removeObserver(token);
  hold.unlock();
  device_->dispatch().runUntilIdle();

  EXPECT_FALSE(called);
}

TEST_F(NotificationCenterTest, ThreadsPostAndObserveAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<std::atomic<int>> heard(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Any thread's post may call this observer, hence the atomic counters. Each thread has at
        // most one observer registered at a time, so its count ends between 300, its own posts,
        // and 1200, the posts of all four.
        auto token = center_.addObserver("Stress", [&heard, t](const Notification&) { ++heard[t]; });
        center_.post("Stress");
        center_.removeObserver(token);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Each thread's observer was there for that thread's own post, at least.
  for (int t = 0; t < kThreads; ++t) EXPECT_GE(heard[t], kRounds) << t;
}

}  // namespace
}  // namespace foundation
