/*
 * Checks the player model in two situations: looping, where an observer of the end notification
 * seeks back and plays again, and display, where the player's layer appears in the rendered
 * screen. Everything here runs synchronously, so the results are checked right after the calls.
 */
#include "platform/AVFoundation/Player.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenTest.h"

namespace avfoundation {
namespace {

class PlayerTest : public ui::testing::ScreenTest {};

TEST_F(PlayerTest, EndOfPlayLoopsThroughSeekAndPlay) {
  auto player = std::make_shared<Player>("Resources/FirstStep_CN.mov");
  auto& center = foundation::NotificationCenter::defaultCenter();
  // As a looping page does: back to the start, then play again.
  auto token = center.addObserver(AVPlayerItemDidPlayToEndTimeNotification, [&](const foundation::Notification& n) {
    auto item = std::static_pointer_cast<PlayerItem>(n.object);
    ASSERT_EQ(item, player->currentItem());
    item->seek(0, [&](bool) { player->play(); });
  });
  player->play();
  // Moves off zero first; otherwise the final position of 0 would hold even without the observer's
  // seek.
  player->currentItem()->seek(3.5);
  player->currentItem()->playToEnd();
  // One call from the test and one from the seek completion.
  EXPECT_EQ(player->playCount(), 2);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->currentItem()->currentTime(), 0);
  EXPECT_FALSE(player->currentItem()->hasEnded());
  // The observer captures this test's locals by reference, so it must not stay registered after
  // they are gone.
  center.removeObserver(token);
}

TEST_F(PlayerTest, VideoShowsOnItsViewsLayer) {
  auto root = std::make_shared<ui::ViewController>();
  show(root);
  auto player = std::make_shared<Player>("FirstStep_EN.mov");
  root->view()->layer().insertSublayer(std::make_shared<PlayerLayer>(player), 0);
  EXPECT_EQ(ui::renderScreen(), "screen ViewController\n  video \"FirstStep_EN.mov\" [paused]\n");
  player->play();
  EXPECT_EQ(ui::renderScreen(), "screen ViewController\n  video \"FirstStep_EN.mov\" [playing]\n");
}

}  // namespace
}  // namespace avfoundation
