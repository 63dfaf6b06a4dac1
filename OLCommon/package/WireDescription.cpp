/*
 * Builds a description in one growing string: each field visit renders its value, and pair()
 * appends it under the field's name.
 */
#include "OLCommon/package/WireDescription.h"

namespace olcommon {

WireDescription::WireDescription(std::string_view structName) : text_(structName) { text_ += '('; }

WireDescription& WireDescription::field(std::string_view name, const WireField<std::string>& text,
                                        Presence) {
  return pair(name, quoted(text.value()));
}

WireDescription& WireDescription::bytes(std::string_view name,
                                        const WireField<std::string>& bytes, Presence) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex = "<";
  // Two digits per byte plus the two brackets.
  hex.reserve(bytes.value().size() * 2 + 2);
  // Reading as unsigned keeps both indexes within 0 to 15: 0xff gives "ff", where a negative char
  // would index before the table.
  for (unsigned char byte : bytes.value()) {
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0f];
  }
  return pair(name, hex + '>');
}

std::string WireDescription::quoted(std::string_view text) {
  std::string result = "\"";
  result += text;
  return result + '"';
}

WireDescription& WireDescription::pair(std::string_view name, std::string_view value) {
  // A comma precedes each pair but the first, so none trails.
  if (!empty_) text_ += ',';
  empty_ = false;
  text_ += name;
  text_ += ':';
  text_ += value;
  return *this;
}

}  // namespace olcommon
