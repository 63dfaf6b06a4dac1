#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class AlertController;
}

namespace notivo {

// An alert that reports the tapped button's index to a block: 0 the cancel button, then the
// further buttons in order. It is shown over the key window's front-most controller. Main thread.
class OLPAlertView {
 public:
  using AlertBlock = std::function<void(long buttonIndex)>;

  // The alert shown; nullptr when there is no key window to show it in.
  [[nodiscard]] static std::shared_ptr<OLPAlertView> showWithTitle(const std::string& title,
                                                                   const std::string& message, AlertBlock block,
                                                                   const std::string& cancelButtonTitle,
                                                                   const std::vector<std::string>& otherButtonTitles);
  // The delegate's call for a tap.
  void alertViewClickedButtonAtIndex(long buttonIndex);

  const std::shared_ptr<ui::AlertController>& controller() const { return controller_; }

 private:
  AlertBlock alertBlock_;
  std::shared_ptr<ui::AlertController> controller_;
};

}  // namespace notivo
