/*
 * Makes text printable on one line in a single pass over its bytes; both public functions share
 * that pass and differ only in whether quotes and backslashes are escaped.
 */
#include "platform/ui/internal/Quote.h"

namespace ui::internal {
namespace {

void appendCodePoint(std::string& out, unsigned value) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u00";
  out += kDigits[value >> 4 & 0xf];
  out += kDigits[value & 0xf];
}

// Appends `text` with its controls escaped; with `quoting`, quotes and backslashes too.
void appendEscaped(std::string& out, std::string_view text, bool quoting) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      appendCodePoint(out, c);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      appendCodePoint(out, static_cast<unsigned char>(text[++i]));
    } else if (quoting && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  appendEscaped(out, text, false);
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  appendEscaped(out, text, true);
  return out + "\"";
}

}  // namespace ui::internal
