/*
 * Reads a size from text by consuming a string_view from the front, one brace, number or comma at
 * a time; the first piece that does not fit yields a zero size.
 */
#include "platform/ui/Geometry.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace ui {
namespace {

void skipBlanks(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// Leading blanks stay consumed even when the character does not match.
bool take(std::string_view& text, char c) {
  skipBlanks(text);
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<double> number(std::string_view& text) {
  skipBlanks(text);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", so finiteness is checked separately.
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  text.remove_prefix(end - text.data());
  return value;
}

}  // namespace

Size CGSizeFromString(std::string_view text) {
  if (!take(text, '{')) return {};
  std::optional<double> width = number(text);
  if (!width || !take(text, ',')) return {};
  std::optional<double> height = number(text);
  if (!height || !take(text, '}')) return {};
  return {*width, *height};
}

}  // namespace ui
