/*
 * Declares a text view whose measured size depends on the string, the font and the allowed number
 * of lines. The two text setters also request layout and report a content change, while the inline
 * setters only store their value. Sizes are computed afresh from the current fields on each call,
 * so no stored size has to be reset.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

// Text on the screen. Setting the text drops the attributed text; setting the attributed text
// sets the text to its string.
class Label : public View {
 public:
  explicit Label(Rect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::optional<AttributedString>& attributedText() const { return attributedText_; }
  void setAttributedText(std::optional<AttributedString> text);

  const Font& font() const { return font_; }
  // Used for measuring only while there is no attributed text or it names no font of its own.
  void setFont(Font font) { font_ = font; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = std::move(color); }
  TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment) { textAlignment_ = alignment; }
  int numberOfLines() const { return numberOfLines_; }
  // 1 measures the text unwrapped, a larger count wraps it and caps the height at that many lines,
  // and 0 or less wraps it with no cap.
  void setNumberOfLines(int lines) { numberOfLines_ = lines; }
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSizeToFitWidth_ = adjusts; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor) { minimumScaleFactor_ = factor; }

  // The measured text, wrapped at the given width when more than one line is allowed.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  std::string renderedLine() const override;

 private:
  std::string text_;
  // Empty after setText; when present, its string equals text_.
  std::optional<AttributedString> attributedText_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::dynamic(Color::black(), Color::whiteColor());
  TextAlignment textAlignment_ = TextAlignment::natural;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
  bool adjustsFontSizeToFitWidth_ = false;
  double minimumScaleFactor_ = 0;
};

}  // namespace ui
