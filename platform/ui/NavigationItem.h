/*
 * Holds what one screen contributes to the bar, as plain values that NavigationBar reads when it
 * builds its text. The single-item accessors work on the same lists as the plural ones: reading
 * gives the first item, writing replaces the whole list. Setters notify nobody; the bar picks up a
 * change the next time it is asked.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"

namespace ui {

enum class LargeTitleDisplayMode { automatic, always, never };

// What a screen shows in its navigation bar.
class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) { left_ = listOf(std::move(item)); }
  const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
  // Entries must not be null, because NavigationBar calls into each one; unlike the single setter,
  // this stores the list as given.
  void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) { left_ = std::move(items); }

  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) { right_ = listOf(std::move(item)); }
  const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) { right_ = std::move(items); }

  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }
  LargeTitleDisplayMode largeTitleDisplayMode() const { return largeTitleDisplayMode_; }
  void setLargeTitleDisplayMode(LargeTitleDisplayMode mode) { largeTitleDisplayMode_ = mode; }

 private:
  // Turns null into an empty list instead of a list holding null, so clearing the left item lets
  // the back button return.
  static std::vector<std::shared_ptr<BarButtonItem>> listOf(std::shared_ptr<BarButtonItem> item) {
    if (!item) return {};
    return {std::move(item)};
  }

  std::string title_;
  std::vector<std::shared_ptr<BarButtonItem>> left_;
  std::vector<std::shared_ptr<BarButtonItem>> right_;
  // Names the button that leads back to this screen, so it is read while the next screen is on
  // top.
  std::shared_ptr<BarButtonItem> back_;
  // Concerns the button shown while this screen itself is on top, unlike back_.
  bool hidesBackButton_ = false;
  LargeTitleDisplayMode largeTitleDisplayMode_ = LargeTitleDisplayMode::automatic;
};

}  // namespace ui
