/*
 * Builds the result in one pass over the text and never scans inserted arguments, so a "%d" inside
 * an argument stays as it is.
 */
#include "platform/foundation/Format.h"

namespace foundation {

std::string format(std::string_view text, const std::vector<FormatArgument>& args) {
  std::string out;
  out.reserve(text.size());
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A final '%' gets '\0' here, matches no placeholder and is copied.
    char following = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c != '%' || (following != 'd' && following != '@' && following != '%')) {
      out.push_back(c);
      continue;
    }
    ++i;
    if (following == '%') {
      out.push_back('%');
    } else if (next < args.size()) {
      out += args[next++].text();
    } else {
      out.push_back('%');
      out.push_back(following);
    }
  }
  return out;
}

}  // namespace foundation
