#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Layer.h"

namespace avfoundation {

// Posted with the item as object when an item has played to its end.
inline constexpr const char* AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

// One piece of media, by URL. There are no frames here: tests and the device tool end playback
// with playToEnd().
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
 public:
  explicit PlayerItem(std::string url) : url_(std::move(url)) {}

  const std::string& url() const { return url_; }
  double currentTime() const { return currentTime_; }
  bool hasEnded() const { return ended_; }
  // Moves the play head; the completion is told the seek finished.
  void seek(double seconds, const std::function<void(bool finished)>& completion = nullptr);
  // The item reached its end: posts AVPlayerItemDidPlayToEndTimeNotification on the device's
  // default centre.
  void playToEnd();

 private:
  std::string url_;
  double currentTime_ = 0;
  bool ended_ = false;
};

// Plays one item at a time.
class Player {
 public:
  explicit Player(std::shared_ptr<PlayerItem> item = nullptr) : item_(std::move(item)) {}
  explicit Player(const std::string& url) : Player(std::make_shared<PlayerItem>(url)) {}

  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
  void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
  void play();
  void pause() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  // How many times play() was called, for tests of looping.
  int playCount() const { return playCount_; }
  void seek(double seconds, const std::function<void(bool finished)>& completion = nullptr);

 private:
  std::shared_ptr<PlayerItem> item_;
  bool playing_ = false;
  int playCount_ = 0;
};

// Shows a player's video inside a view's layer.
class PlayerLayer : public ui::Layer {
 public:
  explicit PlayerLayer(std::shared_ptr<Player> player) : player_(std::move(player)) {}
  const std::shared_ptr<Player>& player() const { return player_; }
  // video "url" [playing] / [paused]
  std::string renderedLine() const override;

 private:
  std::shared_ptr<Player> player_;
};

}  // namespace avfoundation
