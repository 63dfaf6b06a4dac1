#include "OLCommon/package/WireDescription.h"

namespace olcommon {

WireDescription::WireDescription(std::string_view structName) : text_(structName) { text_ += '('; }

WireDescription& WireDescription::string(std::string_view name, std::string_view value) {
  return pair(name, quoted(value));
}

WireDescription& WireDescription::bytes(std::string_view name, std::string_view value) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex = "<";
  hex.reserve(value.size() * 2 + 2);
  for (unsigned char byte : value) {
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0f];
  }
  return pair(name, hex + '>');
}

WireDescription& WireDescription::integer(std::string_view name, std::int64_t value) {
  return pair(name, std::to_string(value));
}

std::string WireDescription::quoted(std::string_view value) {
  std::string text = "\"";
  text += value;
  return text + '"';
}

WireDescription& WireDescription::pair(std::string_view name, std::string_view value) {
  if (!empty_) text_ += ',';
  empty_ = false;
  text_ += name;
  text_ += ':';
  text_ += value;
  return *this;
}

}  // namespace olcommon
