/*
 * Turns a request for a feedback mail into a "feedback-mail" record on the current device,
 * provided there is a controller to present it from.
 */
#include "platform/Hollin/FeedbackMailMaker.h"

#include "platform/Hollin/Log.h"
#include "platform/device/Device.h"
#include "platform/ui/ViewController.h"

namespace hollin {

FeedbackMailMaker& FeedbackMailMaker::shared() {
  static FeedbackMailMaker maker;
  return maker;
}

void FeedbackMailMaker::compose(const std::shared_ptr<ui::ViewController>& presenter, const std::string& recipient,
                                const std::optional<std::string>& subject, const std::optional<std::string>& body) {
  // This has to come first, because the record below calls typeName() on the presenter.
  if (!presenter) {
    LLog("no controller to present the feedback mail from");
    return;
  }
  // A subject or body not given becomes an empty string, so the record has the same four keys
  // every time.
  device::Device::current().record("feedback-mail", {{"presenter", presenter->typeName()},
                                                      {"recipient", recipient},
                                                      {"subject", subject.value_or("")},
                                                      {"body", body.value_or("")}});
}

}  // namespace hollin
