#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace olcommon {

// Builds a wire struct's description: the struct name, then "field:value" pairs in the order
// added, separated by commas, in parentheses. Strings are shown in double quotes, integers in
// decimal, bytes as lower-case hex in angle brackets, maps as {"key":value,...}, lists as
// [value,...] and nested structs by their own description.
//
//   WireDescription("Response").integer("resp_code", 1).string("msg", "").text()
//     == "Response(resp_code:1,msg:\"\")"
class WireDescription {
 public:
  explicit WireDescription(std::string_view structName);

  WireDescription& string(std::string_view name, std::string_view value);
  WireDescription& bytes(std::string_view name, std::string_view value);
  WireDescription& integer(std::string_view name, std::int64_t value);

  template <typename Struct>
  WireDescription& record(std::string_view name, const Struct& value) {
    return pair(name, value.description());
  }

  template <typename Struct>
  WireDescription& map(std::string_view name, const std::map<std::string, Struct>& entries) {
    std::string text = "{";
    for (const auto& [key, value] : entries) {
      if (text.size() > 1) text += ',';
      text += quoted(key) + ':' + value.description();
    }
    return pair(name, text + '}');
  }

  template <typename Struct>
  WireDescription& list(std::string_view name, const std::vector<Struct>& elements) {
    std::string text = "[";
    for (const Struct& element : elements) {
      if (text.size() > 1) text += ',';
      text += element.description();
    }
    return pair(name, text + ']');
  }

  std::string text() const { return text_ + ')'; }

 private:
  static std::string quoted(std::string_view value);
  WireDescription& pair(std::string_view name, std::string_view value);

  std::string text_;
  bool empty_ = true;
};

}  // namespace olcommon
