#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace jgprogresshud {

enum class Style { extraLight = 0, light = 1, dark = 2 };

// What the display shows beside its text.
class IndicatorView {
 public:
  virtual ~IndicatorView() = default;
  // "spinner", "success", "error"
  virtual std::string kind() const = 0;
};

class IndeterminateIndicatorView : public IndicatorView {
 public:
  std::string kind() const override { return "spinner"; }
};

class SuccessIndicatorView : public IndicatorView {
 public:
  std::string kind() const override { return "success"; }
};

class ErrorIndicatorView : public IndicatorView {
 public:
  std::string kind() const override { return "error"; }
};

// The progress display: a text and an indicator over the view it is shown in, keeping touches
// from that view while shown. Showing, a new indicator and dismissing are recorded on the device
// as "progress-hud" with the action ("show", "update", "dismiss"), the text and the indicator; a delayed dismissal waits on the
// device clock (main queue) and keeps the display alive until then.
class ProgressHUD : public ui::View {
 public:
  explicit ProgressHUD(Style style = Style::light);

  Style style() const { return style_; }
  // Not a subview: the display draws it.
  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<IndicatorView>& indicatorView() const { return indicator_; }
  // While the display is shown, a new indicator is recorded as "update" with the text shown then.
  void setIndicatorView(std::shared_ptr<IndicatorView> indicator);

  // Shows the display over `view`; nothing happens without a view.
  void show(const std::shared_ptr<ui::View>& view, bool animated = true);
  void dismiss(bool animated = true);
  void dismiss(double afterDelay, bool animated);
  bool isVisible() const { return superview() != nullptr; }

  // progress [success] "text"
  std::string renderedLine() const override;
  bool blocksTouchesBeneath() const override { return isVisible(); }

 private:
  void record(const char* action) const;

  Style style_;
  std::shared_ptr<ui::Label> textLabel_ = std::make_shared<ui::Label>();
  std::shared_ptr<IndicatorView> indicator_ = std::make_shared<IndeterminateIndicatorView>();
};

}  // namespace jgprogresshud
