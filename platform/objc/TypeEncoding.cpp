/*
 * Reads method type encodings and checks call arguments against them. Parsing reduces the text to
 * one character per code, checks the fixed result, receiver and selector part, and keeps the
 * argument codes alone. Both argument checks walk those codes in step with the arguments and share
 * one admission rule: one gives a quick yes or no, the other words the reason.
 */
#include "platform/objc/TypeEncoding.h"

#include <algorithm>
#include <cctype>

namespace objc {
namespace {

constexpr std::string_view kQualifiers = "rnNoORV";
constexpr std::string_view kPlainCodes = "vBcCislqISLQfd#*:";

// Blocks and objects are tested first because their plist() is null and they would otherwise be
// called nil. Integers come before numbers because is_number() is true for both.
std::string_view kindOf(const Value& value) {
  if (value.block()) return "a block";
  if (value.object()) return "an object";
  const nlohmann::json& v = value.plist();
  if (v.is_null()) return "nil";
  if (v.is_boolean()) return "a Boolean";
  if (v.is_number_integer()) return "an integer";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "text";
  if (v.is_binary()) return "data";
  if (v.is_object()) return "a dictionary";
  return "an array";
}

// Whether the value passes for the argument code; as Value::boolean, integer and text read them.
[[gnu::always_inline]] inline bool admits(char code, const Value& value) {
  // Null for an object or a block, so these fail the Boolean, number and integer tests below.
  const nlohmann::json& v = value.plist();
  switch (code) {
    case 'B':
    case 'c':
    case 'C':
      return v.is_boolean() || v.is_number();
    case 'f':
    case 'd':
      return v.is_number();
    case '@':
    case '#':
      return true;
    case '?':
      // isNil() is needed here: an object has a null plist() as well, but must not pass for a
      // block.
      return value.isNil() || value.block();
    case '*':
    case ':':
      return value.isNil() || v.is_string();
    default:  // the integer codes
      // For "q", 7 and true pass and 2.5 does not, even though "d" would take it.
      return v.is_boolean() || v.is_number_integer();
  }
}

}  // namespace

std::optional<TypeEncoding> TypeEncoding::parse(std::string_view text) {
  std::string codes;  // result, receiver, selector, arguments
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || kQualifiers.find(c) != std::string_view::npos) {
      ++i;
    } else if (c == '@' && i + 1 < text.size() && text[i + 1] == '?') {
      // A block's two characters become one, so that the position in the codes equals the
      // argument's index.
      codes += '?';
      i += 2;
    } else if (c == '@' && i + 1 < text.size() && text[i + 1] == '"') {
      // A quoted class name after "@" is skipped and counts as a plain object; without the closing
      // quote the text is refused.
      const std::size_t close = text.find('"', i + 2);
      if (close == std::string_view::npos) return std::nullopt;
      codes += '@';
      i = close + 1;
    } else if (kPlainCodes.find(c) != std::string_view::npos || c == '@') {
      codes += c;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  // "v@:B" gives the codes v, @, : and B and passes; "@:" has just two and fails here.
  if (codes.size() < 3 || codes[1] != '@' || codes[2] != ':') return std::nullopt;
  // Void is allowed as a result but not as an argument.
  if (std::find(codes.begin() + 3, codes.end(), 'v') != codes.end()) return std::nullopt;
  return TypeEncoding(std::string(text), codes.substr(3));
}

TypeEncoding TypeEncoding::forSelector(std::string_view selector) {
  // A selector such as "a:b:" has two colons, so its encoding is "@@:@@".
  const std::string arguments(static_cast<std::size_t>(std::count(selector.begin(), selector.end(), ':')), '@');
  return TypeEncoding("@@:" + arguments, arguments);
}

bool TypeEncoding::fits(std::string_view argumentCodes, const Arguments& arguments) {
  if (arguments.size() != argumentCodes.size()) return false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!admits(argumentCodes[i], arguments[i])) return false;
  }
  return true;
}

std::optional<std::string> TypeEncoding::mismatch(std::string_view argumentCodes, const Arguments& arguments) {
  // Checked before the loop, which indexes both sequences with one counter.
  if (arguments.size() != argumentCodes.size()) {
    return "takes " + std::to_string(argumentCodes.size()) + " arguments, given " + std::to_string(arguments.size());
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!admits(argumentCodes[i], arguments[i])) {
      const std::string code = argumentCodes[i] == '?' ? "@?" : std::string(1, argumentCodes[i]);
      return "argument " + std::to_string(i + 1) + " is \"" + code + "\", given " + std::string(kindOf(arguments[i]));
    }
  }
  return std::nullopt;
}

}  // namespace objc
