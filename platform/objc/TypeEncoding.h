#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/objc/Value.h"

namespace objc {

// The types of a method in the platform's type encoding: the result, then "@:" (the receiver and
// the selector), then one code per argument. "v@:B" takes one Boolean and returns nothing;
// "v@:@@?" takes an object and a block. Frame offsets ("v24@0:8B16") and the qualifiers r n N o O
// R V are read and ignored.
//
// What an argument code admits:
//   B c C                Boolean (a Boolean, or a number as the platform reads it)
//   i s l q I S L Q      an integer (or a Boolean)
//   f d                  a number
//   @ #                  anything: nil, a property-list value, an object, a block
//   @?                   nil or a block
//   * :                  nil or text
// Structures, unions, arrays, pointers and bit fields are not supported.
class TypeEncoding {
 public:
  // nullopt when `text` is not an encoding of that form.
  static std::optional<TypeEncoding> parse(std::string_view text);
  // What a method registered without an encoding takes: "@@:" and one "@" per colon of the
  // selector, so any value but the right number of them.
  static TypeEncoding forSelector(std::string_view selector);

  const std::string& text() const { return text_; }
  // One code per argument, "?" standing for a block ("@?").
  const std::string& argumentCodes() const { return arguments_; }

  // Whether `arguments` fit `argumentCodes`.
  static bool fits(std::string_view argumentCodes, const Arguments& arguments);
  // Why they do not, or nullopt when they do.
  static std::optional<std::string> mismatch(std::string_view argumentCodes, const Arguments& arguments);

 private:
  TypeEncoding(std::string text, std::string arguments) : text_(std::move(text)), arguments_(std::move(arguments)) {}

  std::string text_;
  std::string arguments_;
};

}  // namespace objc
