/*
 * Keeps a text view's plain and attributed text in step: either setter updates both, and setting
 * plain text discards the attributes.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/internal/Quote.h"

namespace ui {

void TextView::setText(std::string text) {
  text_ = std::move(text);
  attributedText_.reset();
}

void TextView::setAttributedText(std::optional<AttributedString> text) {
  // The plain copy is taken first, before `text` is moved from.
  text_ = text ? text->string() : std::string();
  attributedText_ = std::move(text);
}

std::string TextView::renderedLine() const { return text_.empty() ? "" : "text " + internal::quoted(text_); }

}  // namespace ui
