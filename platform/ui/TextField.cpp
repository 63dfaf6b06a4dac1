/*
 * Turns taps, typing and focus changes into editing state, keyboard notifications and control
 * events. becomeFirstResponder and endEditing are a pair: they set and clear the editing flag, the
 * remembered window and that window's first responder. When focus passes between two fields,
 * neither a hide nor a second show is posted.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/Quote.h"
#include "platform/ui/internal/Utf8.h"

namespace ui {

TextField::TextField(Rect frame) : Control(frame) {}

bool TextField::becomeFirstResponder() {
  if (editing_) return true;
  Window* window = this->window();
  if (!window || !isEnabled()) return false;
  // Keeps the field alive through the events below, whose handlers may drop the last other
  // reference.
  auto keep = self();
  // Read before the other field ends, since endEditing clears the window's first responder.
  bool keyboardWasUp = window->firstResponder() != nullptr;
  if (auto* other = dynamic_cast<TextField*>(window->firstResponder())) other->endEditing(false);
  editing_ = true;
  editingWindow_ = window;
  window->setFirstResponder(this);
  if (!keyboardWasUp) Keyboard::postWillShow();
  sendActions(ControlEvent::editingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_) return true;
  endEditing(true);
  return true;
}

void TextField::endEditing(bool hideKeyboard) {
  auto keep = self();
  editing_ = false;
  // Uses the remembered window because window() is already null when this runs from
  // didMoveToWindow. A responder other than this field is left alone.
  if (Window* window = editingWindow_.get(); window && window->firstResponder() == this) {
    window->setFirstResponder(nullptr);
  }
  editingWindow_ = nullptr;
  if (hideKeyboard) Keyboard::postWillHide();
  sendActions(ControlEvent::editingDidEnd);
}

void TextField::insertText(const std::string& text) {
  if (!becomeFirstResponder()) return;
  auto keep = self();
  for (const std::string& character : internal::splitCharacters(text)) {
    // A handler may end editing midway; the remaining characters are then dropped.
    if (!editing_) return;
    text_ += character;
    sendActions(ControlEvent::editingChanged);
  }
}

void TextField::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  std::vector<std::string> characters = internal::splitCharacters(text_);
  // Cuts the byte length of the last character: "a中" has 4 bytes, and taking off the 3 of "中"
  // leaves "a".
  text_.resize(text_.size() - characters.back().size());
  sendActions(ControlEvent::editingChanged);
}

void TextField::tap() {
  if (!isEnabled()) return;
  Control::tap();
  becomeFirstResponder();
}

void TextField::didMoveToWindow() {
  if (editing_ && !window()) endEditing(true);
}

std::string TextField::renderedLine() const {
  std::string line = text_.empty() && !placeholder_.empty() ? "field placeholder " + internal::quoted(placeholder_)
                                                            : "field " + internal::quoted(text_);
  if (editing_) line += " editing";
  return line + stateSuffix();
}

}  // namespace ui
