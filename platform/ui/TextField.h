#pragma once

#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Window.h"

namespace ui {

enum class TextBorderStyle { none, line, bezel, roundedRect };

// A one-line editable text. Becoming first responder (in a window) brings up the keyboard;
// typing sends editing-changed once per character.
class TextField : public Control {
 public:
  explicit TextField(Rect frame = {});

  const std::string& text() const { return text_; }
  // Changes the text without events, as code does.
  void setText(std::string text) { text_ = std::move(text); }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = font; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = std::move(color); }
  TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment) { textAlignment_ = alignment; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }

  // False when the field is not in a window or is disabled.
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const { return editing_; }

  // As a person types: becomes first responder if needed, then adds each character in turn,
  // sending editing-changed after each. Nothing happens when the field cannot edit.
  void insertText(const std::string& text);
  // Removes the last character and sends editing-changed, when there is one.
  void deleteBackward();

  // A tap starts editing.
  void tap() override;
  void didMoveToWindow() override;
  // field "text" (or field placeholder "…"), with " editing" while first responder.
  std::string renderedLine() const override;

 private:
  void endEditing(bool hideKeyboard);

  std::string text_;
  std::string placeholder_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::dynamic(Color::black(), Color::whiteColor());
  TextAlignment textAlignment_ = TextAlignment::natural;
  TextBorderStyle borderStyle_ = TextBorderStyle::none;
  bool editing_ = false;
  LiveRef<Window> editingWindow_;
};

}  // namespace ui
