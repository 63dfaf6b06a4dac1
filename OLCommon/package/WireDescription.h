#pragma once

#include <concepts>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "OLCommon/package/WireField.h"
#include "OLCommon/package/WireStruct.h"

namespace olcommon {

// Visits a struct's fields in id order for description(): the struct name, then one "name:value"
// pair per field, separated by commas, in parentheses. Texts are shown in double quotes, integers
// in decimal, bytes as lower-case hex in angle brackets, nested structs by their own description,
// maps as {"key":value,...} and lists as [value,...]. Unset fields show their cleared value.
//
//   Response(resp_code:1,msg:"",imprint:Imprint(property:{},version:0,checksum:""))
class WireDescription {
 public:
  explicit WireDescription(std::string_view structName);

  WireDescription& field(std::string_view name, const WireField<std::string>& text, Presence);
  WireDescription& bytes(std::string_view name, const WireField<std::string>& bytes, Presence);

  template <std::signed_integral Integer>
  WireDescription& field(std::string_view name, const WireField<Integer>& number, Presence) {
    return pair(name, std::to_string(number.value()));
  }

  template <IsWireStruct Struct>
  WireDescription& field(std::string_view name, const WireField<Struct>& value, Presence) {
    return pair(name, value.value().description());
  }

  template <IsWireStruct Struct>
  WireDescription& field(std::string_view name,
                         const WireField<std::map<std::string, Struct>>& entries, Presence) {
    std::string text = "{";
    for (const auto& [key, value] : entries.value()) {
      if (text.size() > 1) text += ',';
      text += quoted(key) + ':' + value.description();
    }
    return pair(name, text + '}');
  }

  template <IsWireStruct Struct>
  WireDescription& field(std::string_view name, const WireField<std::vector<Struct>>& elements,
                         Presence) {
    std::string text = "[";
    for (const Struct& element : elements.value()) {
      if (text.size() > 1) text += ',';
      text += element.description();
    }
    return pair(name, text + ']');
  }

  std::string text() const { return text_ + ')'; }

 private:
  static std::string quoted(std::string_view text);
  WireDescription& pair(std::string_view name, std::string_view value);

  std::string text_;
  bool empty_ = true;
};

}  // namespace olcommon
