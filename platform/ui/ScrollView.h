#pragma once

#include <memory>
#include <optional>

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& scrollView) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
};

// A request to scroll, as code made it; a table or collection also names the row or item.
struct ScrollRequest {
  Point contentOffset;
  bool animated = false;
  std::optional<IndexPath> indexPath;
};

// Content larger than the view. The content offset is the bounds origin.
class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame = {}) : View(frame) {}

  Point contentOffset() const { return bounds().origin; }
  // Moves the content; tells the delegate that it scrolled and, when animated, that the animation
  // ended.
  void setContentOffset(Point offset, bool animated = false) { scrollTo(offset, animated, std::nullopt); }
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size) { contentSize_ = size; }
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }

  // The last scroll request made by code.
  const std::optional<ScrollRequest>& lastScrollRequest() const { return lastScrollRequest_; }

  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }

 protected:
  void scrollTo(Point offset, bool animated, std::optional<IndexPath> indexPath);
  // The delegate told about scrolling; tables and collections answer their own delegate.
  virtual std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const { return scrollDelegate_.lock(); }

 private:
  Size contentSize_;
  EdgeInsets contentInset_;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  std::optional<ScrollRequest> lastScrollRequest_;
  std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace ui
