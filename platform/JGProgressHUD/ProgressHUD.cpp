/*
 * Places the display over a view and writes its changes to the current device's records.
 * Visibility follows from having a superview, not from a flag, so showing, updating and dismissing
 * all depend on the view tree. A delayed dismissal ends in the immediate one, run on the main
 * queue.
 */
#include "platform/JGProgressHUD/ProgressHUD.h"

#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/internal/Quote.h"

namespace jgprogresshud {

ProgressHUD::ProgressHUD(Style style) : style_(style) {}

void ProgressHUD::record(const char* action) const {
  device::Device::current().record(
      "progress-hud", {{"action", action},
                       {"text", textLabel_->text()},
                       {"indicator", indicator_ ? indicator_->kind() : ""},
                       {"style", static_cast<int>(style_)}});
}

void ProgressHUD::setIndicatorView(std::shared_ptr<IndicatorView> indicator) {
  indicator_ = std::move(indicator);
  if (isVisible()) record("update");
}

void ProgressHUD::show(const std::shared_ptr<ui::View>& view, bool animated) {
  if (!view) return;
  // A subview's frame is in its parent's coordinates, so the parent's bounds cover it fully.
  setFrame(view->bounds());
  view->addSubview(self<ProgressHUD>());
  record("show");
}

void ProgressHUD::dismiss(bool animated) {
  if (!isVisible()) return;
  // The superview may own the last reference; this one keeps the object alive for the record after
  // removal.
  auto keep = self();
  removeFromSuperview();
  record("dismiss");
}

void ProgressHUD::dismiss(double afterDelay, bool animated) {
  auto me = self<ProgressHUD>();
  if (!me) return;
  // If the display was already dismissed when this runs, the call returns without a second record.
  dispatch::Queue::main()->asyncAfter(afterDelay, [me, animated] { me->dismiss(animated); });
}

std::string ProgressHUD::renderedLine() const {
  std::string line = "progress";
  if (indicator_) line += " [" + indicator_->kind() + "]";
  if (!textLabel_->text().empty()) line += " " + ui::internal::quoted(textLabel_->text());
  return line;
}

}  // namespace jgprogresshud
