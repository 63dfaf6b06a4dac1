/*
 * Declares a scrolling text that holds its content as plain text and, optionally, as an attributed
 * string. text() is current whichever setter was used, while attributedText() is empty after
 * setText. The font, the color and the editable and selectable flags are stored settings that do
 * not change the rendered line.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// Scrolling text, editable or read-only.
class TextView : public ScrollView {
 public:
  explicit TextView(Rect frame = {}) : ScrollView(frame) {}

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::optional<AttributedString>& attributedText() const { return attributedText_; }
  void setAttributedText(std::optional<AttributedString> text);
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = font; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = std::move(color); }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }

  std::string renderedLine() const override;

 private:
  std::string text_;
  // When set, its string equals text_; change both together to keep this true.
  std::optional<AttributedString> attributedText_;
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::dynamic(Color::black(), Color::whiteColor());
  bool editable_ = true;
  bool selectable_ = true;
};

}  // namespace ui
