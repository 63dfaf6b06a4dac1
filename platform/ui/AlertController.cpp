/*
 * Builds the view of an alert from its title, message and actions, and turns a tap on an action
 * into a dismissal followed by the action's handler. Actions can be added before or after the view
 * is loaded: they are stored first, and get a button as soon as there is a view to hold it. A
 * button's tap goes to choose(), which lets one choice through for the life of the alert.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/internal/Quote.h"

namespace ui {

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  setTitle(std::move(title));
  setModalPresentationStyle(ModalPresentationStyle::custom);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  if (!action) return;
  actions_.push_back(action);
  if (isViewLoaded()) {
    auto button = std::make_shared<AlertActionButton>(action);
    // The alert owns its view, which owns the button and this closure. A strong pointer here would
    // close that ring and keep the alert alive for good.
    std::weak_ptr<AlertController> weak = self<AlertController>();
    button->addAction(
        [weak, action](Control&) {
          if (auto alert = weak.lock()) alert->choose(*action);
        },
        ControlEvent::touchUpInside);
    view()->addSubview(button);
  }
}

void AlertController::loadView() {
  // The view takes the title as it is now, and the label below likewise the message; changing
  // either on the alert later does not alter a view already loaded.
  setView(std::make_shared<AlertView>(style_, title()));
  if (!message_.empty()) {
    auto label = std::make_shared<Label>();
    label->setText(message_);
    label->setNumberOfLines(0);
    view()->addSubview(label);
  }
  // addAction() appends to actions_, so the list is moved out first: looping over it while it
  // grows would break the iteration and list actions twice. The view is already set, so this time
  // each action gets its button, in the order added.
  auto actions = std::move(actions_);
  actions_.clear();
  for (auto& action : actions) addAction(std::move(action));
}

void AlertController::choose(const AlertAction& action) {
  // Actions are compared by address, so one from another alert is refused even with the same
  // title.
  auto it = std::find_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.get() == &action; });
  if (chosen_ || it == actions_.end() || !action.isEnabled()) return;
  // Set before dismissing, so that a further choice made during the dismissal or in the handler is
  // ignored.
  chosen_ = true;
  auto chosen = *it;
  // Dismissing may drop the last other reference to this alert; this one keeps it alive until
  // dismiss() returns. The closure holds the action itself, so the handler does not depend on the
  // alert.
  auto keep = self();
  dismiss(true, [chosen] {
    if (chosen->handler()) chosen->handler()(*chosen);
  });
}

AlertView::AlertView(AlertControllerStyle style, std::string title)
    : View(Screen::main().bounds()), style_(style), title_(std::move(title)) {}

std::string AlertView::renderedLine() const {
  std::string line = style_ == AlertControllerStyle::alert ? "alert" : "action sheet";
  return title_.empty() ? line : line + " " + internal::quoted(title_);
}

AlertActionButton::AlertActionButton(std::shared_ptr<AlertAction> action) : action_(std::move(action)) {
  setTitle(action_->title(), ControlStateBit::normal);
}

std::string AlertActionButton::renderedLine() const {
  std::string line = "action " + internal::quoted(action_->title());
  if (action_->style() == AlertActionStyle::cancel) line += " cancel";
  if (action_->style() == AlertActionStyle::destructive) line += " destructive";
  if (!action_->isEnabled()) line += " disabled";
  return line;
}

}  // namespace ui
