#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace foundation {

enum class JSONWritingOptions : unsigned {
  none = 0,
  prettyPrinted = 1,
  sortedKeys = 2,
  fragmentsAllowed = 4,
};

enum class JSONReadingOptions : unsigned {
  none = 0,
  mutableContainers = 1,
  mutableLeaves = 2,
  fragmentsAllowed = 4,
};

constexpr JSONWritingOptions operator|(JSONWritingOptions a, JSONWritingOptions b) {
  return static_cast<JSONWritingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr JSONReadingOptions operator|(JSONReadingOptions a, JSONReadingOptions b) {
  return static_cast<JSONReadingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

inline constexpr long kJSONReadCorruptError = 3840;
inline constexpr long kJSONWriteInvalidError = 3852;

// The platform's JSON reader and writer. Failures come back as errors, never as exceptions.
//
// Writing: compact unless prettyPrinted (two-space indent, " : " between key and value); '/' is
// written as "\/" as the platform does. Objects of nlohmann::json keep their keys sorted, so every
// output has sorted keys whatever the options. Without fragmentsAllowed only an array or an
// object may be written. Strings must be valid UTF-8, numbers finite, and binary values are refused.
//
// Reading: without fragmentsAllowed a top level that is not an array or an object is refused. All
// values are mutable here, so the mutable-containers and mutable-leaves options change nothing.
// Invalid UTF-8 and nesting deeper than kMaxJSONDepth are errors.
class JSONSerialization {
 public:
  static constexpr int kMaxJSONDepth = 512;

  static Result<std::string> dataWithJSONObject(const nlohmann::json& object,
                                                JSONWritingOptions options = JSONWritingOptions::none);
  static Result<nlohmann::json> JSONObjectWithData(std::string_view data,
                                                   JSONReadingOptions options = JSONReadingOptions::none);

  // Whether arrays and objects nest at most kMaxJSONDepth deep in `value`, which is looked at
  // without recursion and without copying: the check to make before handing on a value from
  // outside that did not come through the reader.
  static bool isWithinMaxDepth(const nlohmann::json& value);
  // The reader's error for nesting deeper than kMaxJSONDepth: "JSON nesting deeper than 512 levels".
  static Error tooDeepError();
};

}  // namespace foundation
