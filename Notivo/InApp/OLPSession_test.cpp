/*
 * Checks session timing on a simulated clock and the clearing of the shared instance's session on
 * stop.
 */
#include "Notivo/InApp/OLPSession.h"

#include <gtest/gtest.h>

#include "Notivo/Notivo.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace notivo {
namespace {

class InAppSessionTest : public olcommon::testing::LibraryTest {};

TEST_F(InAppSessionTest, ASessionTimesOneDisplayOnTheDeviceClock) {
  OLPSession session = OLPSession::initWithMessage(std::nullopt);
  // A refused stop leaves the duration alone: 0 before any start, and still 2.5 after the second
  // stop below.
  EXPECT_FALSE(session.stopSession());  // never started: the duration stays
  EXPECT_EQ(session.duration(), 0);

  EXPECT_TRUE(session.startSession());
  // The clock moves only by this run, so the exact comparison with 2.5 holds without a tolerance.
  device_->dispatch().runFor(2.5);
  EXPECT_TRUE(session.stopSession());
  EXPECT_EQ(session.duration(), 2.5);
  EXPECT_FALSE(session.startTime());
  EXPECT_FALSE(session.stopSession());
  EXPECT_EQ(session.duration(), 2.5);
}

TEST_F(InAppSessionTest, TheCurrentSessionIsClearedWhenTheAppResignsActive) {
  Notivo::sharedInstance().setCurSession(OLPSession());
  ASSERT_TRUE(Notivo::sharedInstance().curSession());
  Notivo::sharedInstance().stopApp();
  EXPECT_FALSE(Notivo::sharedInstance().curSession());
}

}  // namespace
}  // namespace notivo
