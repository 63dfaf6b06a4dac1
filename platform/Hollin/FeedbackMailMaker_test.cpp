/*
 * Composes mails with and without the optional texts and without a presenter, then compares the
 * device's records with what was passed.
 */
#include "platform/Hollin/FeedbackMailMaker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/ui/ViewController.h"

namespace hollin {
namespace {

class SettingsScreen : public ui::ViewController {};

TEST(FeedbackMailMaker, ComposesFromAPresenterOnly) {
  device::testing::TemporaryDevice device;
  auto screen = std::make_shared<SettingsScreen>();
  FeedbackMailMaker::shared().compose(screen, "support@example.com");
  FeedbackMailMaker::shared().compose(screen, "support@example.com", "Hello", "Body");
  ::testing::internal::CaptureStderr();
  // Standard error is captured around this call alone, so the text found there comes from the
  // refusal.
  FeedbackMailMaker::shared().compose(nullptr, "support@example.com");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("no controller"));

  std::vector<device::Record> mails = device->records("feedback-mail");
  // Three calls leave two records, as the one without a presenter returns before recording.
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].details["recipient"], "support@example.com");
  EXPECT_EQ(mails[0].details["subject"], "");
  EXPECT_EQ(mails[0].details["body"], "");
  // The expected name is asked of the same object, so the test does not depend on how type names
  // are spelled.
  EXPECT_EQ(mails[0].details["presenter"], screen->typeName());
  EXPECT_EQ(mails[1].details["subject"], "Hello");
  EXPECT_EQ(mails[1].details["body"], "Body");
}

}  // namespace
}  // namespace hollin
