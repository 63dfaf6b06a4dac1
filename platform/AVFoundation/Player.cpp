/*
 * Models playback as plain state without a clock: the position moves only by seeking, and an item
 * ends only when playToEnd() is called. Player forwards seeks to its item, and PlayerLayer
 * combines the state of both into one line of text.
 */
#include "platform/AVFoundation/Player.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/internal/Quote.h"

namespace avfoundation {

void PlayerItem::seek(double seconds, const std::function<void(bool finished)>& completion) {
  currentTime_ = seconds;
  // Cleared before the completion runs, so a completion that calls play() already sees an item
  // that has not ended.
  ended_ = false;
  if (completion) completion(true);
}

void PlayerItem::playToEnd() {
  ended_ = true;
  // lock() gives null for an item not owned by a shared_ptr; the notification then has no object.
  foundation::NotificationCenter::defaultCenter().post(AVPlayerItemDidPlayToEndTimeNotification, weak_from_this().lock());
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) { item_ = std::move(item); }

void Player::play() {
  ++playCount_;
  playing_ = item_ != nullptr;
}

void Player::seek(double seconds, const std::function<void(bool finished)>& completion) {
  if (item_) {
    item_->seek(seconds, completion);
  } else if (completion) {
    completion(false);
  }
}

std::string PlayerLayer::renderedLine() const {
  if (!player_ || !player_->currentItem()) return "";
  bool playing = player_->isPlaying() && !player_->currentItem()->hasEnded();
  return "video " + ui::internal::quoted(player_->currentItem()->url()) + (playing ? " [playing]" : " [paused]");
}

}  // namespace avfoundation
