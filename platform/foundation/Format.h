#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// One argument of format(): an integer or a text, kept as the text it is substituted by.
class FormatArgument {
 public:
  template <std::integral Integer>
  FormatArgument(Integer value) : text_(std::to_string(value)) {}
  FormatArgument(std::string_view text) : text_(text) {}
  FormatArgument(const std::string& text) : text_(text) {}
  FormatArgument(const char* text) : text_(text) {}

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Fills a localised format: each "%d" and "%@" takes the next argument in order, "%%" gives "%".
// A placeholder without an argument is kept as written, surplus arguments are ignored, and any
// other '%' sequence is copied unchanged. `text` is never interpreted by printf.
std::string format(std::string_view text, const std::vector<FormatArgument>& args);

}  // namespace foundation
