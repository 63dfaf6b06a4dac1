/*
 * Checks the rating prompt against a temporary device, whose recorded "review-request" entries are
 * the observable result and whose dispatch runtime moves the clock. RT is one object for the whole
 * process, so each test installs a new device and calls setup again before counting. The tests
 * cover the threshold and the gap to the second, persistence across a relaunch, and direct
 * requests.
 */
#include "platform/Hollin/RT.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Hollin/Preset.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"

namespace hollin {
namespace {

constexpr const char* kAppID = "1234567890";
constexpr const char* kGapKey = "S.RT.GapDay";
constexpr double kDay = 24 * 3600;

size_t reviewRequests(const device::Device& device) { return device.records("review-request").size(); }

// Counts `n` positive events and answers how many review requests they made.
size_t countEvents(const device::Device& device, int n) {
  // The difference is taken because records pile up on the device over a test.
  size_t before = reviewRequests(device);
  for (int i = 0; i < n; ++i) RT::shared().countPositiveEvent();
  return reviewRequests(device) - before;
}

TEST(RT, PromptsAfterEnoughEventsThenWaitsTheGapInDays) {
  struct Case {
    const char* name;
    nlohmann::json preset;
    double gapSeconds;
  };
  const Case cases[] = {
      {"two days", 2, 2 * kDay},
      {"half a day", 0.5, kDay / 2},
      {"absent", nullptr, RT::kDefaultGapDays * kDay},
      {"not a number", "7", RT::kDefaultGapDays * kDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device::testing::TemporaryDevice device;
    // A null preset becomes an empty object, so the key is really absent rather than present with
    // a null value.
    ASSERT_TRUE(JSON::update(c.preset.is_null() ? nlohmann::json::object() : nlohmann::json{{kGapKey, c.preset}}));
    RT::shared().setup(kAppID, kGapKey);

    // Two events stay below the threshold of 3; the next one reaches it.
    EXPECT_EQ(countEvents(*device, RT::kPositiveEventsForPrompt - 1), 0u);
    EXPECT_EQ(countEvents(*device, 1), 1u) << "enough events, never prompted before";
    std::vector<device::Record> requests = device->records("review-request");
    EXPECT_EQ(requests.back().details, (nlohmann::json{{"appID", kAppID}, {"trigger", "positive-events"}}));

    // Five events fill the counter to its cap of 3, so from here on only the gap holds the prompt
    // back.
    EXPECT_EQ(countEvents(*device, RT::kPositiveEventsForPrompt + 2), 0u) << "within the gap";
    device->dispatch().runFor(c.gapSeconds - 1);
    EXPECT_EQ(countEvents(*device, 1), 0u) << "one second short of the gap";
    device->dispatch().runFor(1);
    EXPECT_EQ(countEvents(*device, 1), 1u) << "exactly the gap";
    // The prompt just above restarted the gap, so even a full count of three stays silent.
    EXPECT_EQ(countEvents(*device, RT::kPositiveEventsForPrompt), 0u);
  }
}

TEST(RT, EventsAndTheLastPromptLastAcrossRelaunch) {
  device::testing::TemporaryDevice device;
  ASSERT_TRUE(JSON::update({{kGapKey, 1}}));
  RT::shared().setup(kAppID, kGapKey);
  EXPECT_EQ(countEvents(*device, RT::kPositiveEventsForPrompt - 1), 0u);

  device.relaunch();
  // Repeats what an app does at launch; the two events counted earlier have to come from the
  // stored defaults.
  RT::shared().setup(kAppID, kGapKey);
  EXPECT_EQ(countEvents(*device, 1), 1u);

  device.relaunch();
  RT::shared().setup(kAppID, kGapKey);
  // The count is full again, so only a stored prompt time can hold this back.
  EXPECT_EQ(countEvents(*device, RT::kPositiveEventsForPrompt), 0u) << "the gap still runs";
}

TEST(RT, ImmediateRequestRecordsAtOnceAndRestartsTheGap) {
  device::testing::TemporaryDevice device;
  RT::shared().setup(kAppID, kGapKey);
  int completions = 0;
  RT::shared().requestReview();
  // Follows the first request directly: the gap limits automatic prompts, not direct ones. The
  // explicit identifier replaces the one from setup for this call.
  RT::shared().requestReview("987654321", [&] { ++completions; });

  std::vector<device::Record> requests = device->records("review-request");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].details, (nlohmann::json{{"appID", kAppID}, {"trigger", "request"}}));
  EXPECT_EQ(requests[1].details, (nlohmann::json{{"appID", "987654321"}, {"trigger", "request"}}));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(countEvents(*device, RT::kPositiveEventsForPrompt), 0u);
}

}  // namespace
}  // namespace hollin
