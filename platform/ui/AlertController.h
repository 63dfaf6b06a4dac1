#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

namespace ui {

enum class AlertControllerStyle { actionSheet, alert };
enum class AlertActionStyle { defaultStyle, cancel, destructive };

class AlertAction : public Shared<AlertAction> {
 public:
  using Handler = std::function<void(AlertAction&)>;

  AlertAction(std::string title, AlertActionStyle style, Handler handler = nullptr)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const Handler& handler() const { return handler_; }

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
};

// Where an action sheet points on a large screen.
struct PopoverPresentation {
  LiveRef<View> sourceView;
  Rect sourceRect;
};

// An alert or action sheet. Its view holds the title, the message and one button per action;
// choosing an action dismisses the alert and then runs the action's handler, once.
class AlertController : public ViewController {
 public:
  AlertController(std::string title, std::string message, AlertControllerStyle style);

  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  AlertControllerStyle preferredStyle() const { return style_; }
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  void addAction(std::shared_ptr<AlertAction> action);
  PopoverPresentation& popoverPresentationController() { return popover_; }

  // What a person's choice does. An action of another alert, a disabled action or a second choice
  // does nothing.
  void choose(const AlertAction& action);

  void loadView() override;
  std::string renderedLine() const override { return ""; }

 private:
  std::string message_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  PopoverPresentation popover_;
  bool chosen_ = false;
};

// The view of an alert: alert "title" (or action sheet "title"), then the message and actions.
class AlertView : public View {
 public:
  AlertView(AlertControllerStyle style, std::string title);
  std::string renderedLine() const override;

 private:
  AlertControllerStyle style_;
  std::string title_;
};

// The button of one action: action "title", with " cancel" or " destructive".
class AlertActionButton : public Button {
 public:
  explicit AlertActionButton(std::shared_ptr<AlertAction> action);
  const std::shared_ptr<AlertAction>& action() const { return action_; }
  std::string renderedLine() const override;

 private:
  std::shared_ptr<AlertAction> action_;
};

}  // namespace ui
