#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/ConstraintMaker.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/LayoutItem.h"
#include "platform/ui/TraitCollection.h"

namespace ui {

class ViewController;
class Window;

enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, redraw, center, top, bottom, left, right };
enum class LayoutAxis { horizontal, vertical };

// Animation options, combinable as bits.
enum AnimationOptions : unsigned {
  kAnimationLayoutSubviews = 1 << 0,
  kAnimationAllowUserInteraction = 1 << 1,
  kAnimationBeginFromCurrentState = 1 << 2,
  kAnimationCurveEaseIn = 1 << 16,
  kAnimationCurveEaseOut = 2 << 16,
  kAnimationCurveLinear = 3 << 16,
  kAnimationTransitionCrossDissolve = 5 << 20,
};

// A node of the headless view tree. Views are held by std::shared_ptr (their superview holds
// them); a view refers back to its superview without owning it, so that a view may add subviews
// and constraints in its own constructor.
//
// Everything here runs on the main thread.
class View : public LayoutItem {
 public:
  explicit View(Rect frame = {});
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The class name without namespaces ("Label"); a few platform views answer the platform's name.
  virtual std::string typeName() const;
  std::string layoutName() const override;

  // Hierarchy.
  View* superview() const { return superview_.get(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View& sibling);
  void insertSubviewAbove(std::shared_ptr<View> view, const View& sibling);
  void bringSubviewToFront(const View& view);
  void sendSubviewToBack(const View& view);
  void removeFromSuperview();
  bool isDescendantOf(const View& view) const;
  Window* window() const;
  // This view or the first descendant with the tag.
  View* viewWithTag(int tag);
  virtual void didMoveToSuperview() {}
  // Called on the superview after a subview was added, and before one is removed.
  virtual void didAddSubview(View& subview) {}
  virtual void willRemoveSubview(View& subview) {}
  virtual void didMoveToWindow() {}

  // Gestures a person can make on the view; the driver performs one with its begin().
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  // Once per recognizer.
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);

  // Geometry. Nothing solves constraints, so frames are what code sets.
  Rect frame() const { return frame_; }
  virtual void setFrame(Rect frame);
  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds);
  // This view's bounds origin in its window's coordinates.
  Point originInWindow() const;
  const AffineTransform& transform() const { return transform_; }
  void setTransform(AffineTransform transform) { transform_ = transform; }

  // Appearance.
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }
  // The view's own tint, or its superview's, or the system blue.
  Color tintColor() const;
  bool hasOwnTintColor() const { return tintColor_.has_value(); }
  virtual void setTintColor(std::optional<Color> color) { tintColor_ = std::move(color); }
  bool clipsToBounds() const { return layer_.masksToBounds; }
  void setClipsToBounds(bool clips) { layer_.masksToBounds = clips; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
  // Shown when a person sees this view at all (not hidden, not transparent), up to the window.
  bool isVisibleInWindow() const;

  // Layout.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view and its subtree where needed, first bringing safe-area insets and traits
  // up to date for views in a window.
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const { return bounds_.size; }
  void sizeToFit();
  virtual Size intrinsicContentSize() const { return {-1, -1}; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { translatesAutoresizing_ = translates; }
  float contentHuggingPriority(LayoutAxis axis) const;
  void setContentHuggingPriority(float priority, LayoutAxis axis);
  float contentCompressionResistancePriority(LayoutAxis axis) const;
  void setContentCompressionResistancePriority(float priority, LayoutAxis axis);
  const std::vector<std::shared_ptr<LayoutGuide>>& layoutGuides() const { return layoutGuides_; }
  void addLayoutGuide(std::shared_ptr<LayoutGuide> guide);
  void removeLayoutGuide(const LayoutGuide& guide);
  LayoutGuide& safeAreaLayoutGuide();
  // The closure helper: records constraints made in `build` (see ConstraintMaker.h).
  void makeConstraints(const std::function<void(ConstraintMaker&)>& build);
  // Deactivates the constraints made by the helper for this view, then makes new ones.
  void remakeConstraints(const std::function<void(ConstraintMaker&)>& build);
  // Updates the constants of the helper's matching constraints; activates the others.
  void updateConstraints(const std::function<void(ConstraintMaker&)>& build);
  void removeConstraints();

  // Safe area and traits.
  EdgeInsets safeAreaInsets() const { return safeAreaInsets_; }
  virtual void safeAreaInsetsDidChange() {}
  TraitCollection traitCollection() const { return TraitCollection::current(); }
  virtual void traitCollectionDidChange(const TraitCollection& previous) {}

  // Called once a layout file has built this view and connected its outlets.
  virtual void awakeFromNib() {}

  // Animations apply their end state at once; see Animation.h for what is recorded.
  static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                      const std::function<void(bool)>& completion = nullptr);
  static void animate(double duration, const std::function<void()>& animations,
                      const std::function<void(bool)>& completion = nullptr);
  static void transition(View& view, double duration, unsigned options, const std::function<void()>& animations,
                         const std::function<void(bool)>& completion = nullptr);
  static void performWithoutAnimation(const std::function<void()>& actions) { actions(); }

  // The controller whose root view this is, if any.
  ViewController* viewController() const { return viewController_; }

  // Drawing: drawRect runs with a drawing context (Drawing.h) when the view lays out after
  // setNeedsDisplay or a change of its size; what it strokes is kept as the view's drawing.
  virtual void drawRect(Rect rect) {}
  void setNeedsDisplay() { needsDisplay_ = true; }
  void displayIfNeeded();
  const std::vector<Stroke>& strokes() const { return strokes_; }

  // The line the screen text shows for this view's own content; empty for a plain container.
  virtual std::string renderedLine() const { return ""; }
  // True for a view that keeps a person's touches from reaching what was drawn before it.
  virtual bool blocksTouchesBeneath() const { return false; }

 protected:
  // Tells the view's window that what the view shows may have changed (Window::noteContentChange).
  void contentMayHaveChanged();
  // Brings the subtree's safe-area insets and traits up to date; `origin` is this view's frame
  // origin in the window, `window` the window's bounds and insets.
  void updateSubtreeEnvironment(Point origin, Rect windowBounds, EdgeInsets windowInsets,
                                const TraitCollection& traits);
  void setSafeAreaInsets(EdgeInsets insets);

 private:
  friend class ViewController;
  friend class ConstraintMaker;

  void attach(std::shared_ptr<View> view, size_t index);
  void detach(const View& view);
  void layoutTree();

  LiveRef<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  Rect frame_;
  Rect bounds_;
  AffineTransform transform_;
  bool hidden_ = false;
  double alpha_ = 1;
  std::optional<Color> backgroundColor_;
  std::optional<Color> tintColor_;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  Layer layer_;
  bool userInteractionEnabled_ = true;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  bool needsLayout_ = true;
  bool needsDisplay_ = true;
  std::vector<Stroke> strokes_;
  bool translatesAutoresizing_ = true;
  float hugging_[2] = {kDefaultHugging, kDefaultHugging};
  float compression_[2] = {kDefaultCompression, kDefaultCompression};
  std::vector<std::shared_ptr<LayoutGuide>> layoutGuides_;
  std::shared_ptr<LayoutGuide> safeAreaGuide_;
  std::vector<std::shared_ptr<Constraint>> madeConstraints_;
  EdgeInsets safeAreaInsets_;
  std::optional<TraitCollection> seenTraits_;
  ViewController* viewController_ = nullptr;

  static constexpr float kDefaultHugging = 250;
  static constexpr float kDefaultCompression = 750;
};

}  // namespace ui
