/*
 * Keeps a label's plain and attributed text in step and measures the plain string, in the
 * attributed text's font if it names one.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/ui/TextMeasure.h"
#include "platform/ui/internal/Quote.h"

namespace ui {

Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
  text_ = std::move(text);
  attributedText_.reset();
  setNeedsLayout();
  contentMayHaveChanged();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  // Copy the string before the next line moves the text away; passing no text clears both fields.
  text_ = text ? text->string() : std::string();
  attributedText_ = std::move(text);
  setNeedsLayout();
  contentMayHaveChanged();
}

Size Label::sizeThatFits(Size size) const {
  Font font = attributedText_ && attributedText_->attributes().font ? *attributedText_->attributes().font : font_;
  // A single line, or a width of 0 or less, is measured unwrapped, which is why
  // intrinsicContentSize passes 0 by 0.
  double maxWidth = numberOfLines_ == 1 || size.width <= 0 ? INFINITY : size.width;
  Rect r = boundingRect(text_, {maxWidth, INFINITY}, font);
  double height = r.height();
  // With 2 lines allowed and a line height of 20, a text measured 60 high is cut to 40.
  if (numberOfLines_ > 0) height = std::min(height, numberOfLines_ * font.lineHeight());
  return {std::ceil(r.width()), std::ceil(height)};
}

Size Label::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

std::string Label::renderedLine() const { return text_.empty() ? "" : "label " + internal::quoted(text_); }

}  // namespace ui
