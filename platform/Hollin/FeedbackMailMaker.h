#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

namespace hollin {

// Composes a feedback mail for the user to send. The system's mail sheet is recorded on the device
// as "feedback-mail" with the presenter's type name, the recipient, the subject and the body (empty
// when not given).
class FeedbackMailMaker {
 public:
  static FeedbackMailMaker& shared();

  // Presents the mail sheet from `presenter`; without a presenter nothing is shown and a log line
  // says so.
  void compose(const std::shared_ptr<ui::ViewController>& presenter, const std::string& recipient,
               const std::optional<std::string>& subject = std::nullopt,
               const std::optional<std::string>& body = std::nullopt);

 private:
  FeedbackMailMaker() = default;
};

}  // namespace hollin
