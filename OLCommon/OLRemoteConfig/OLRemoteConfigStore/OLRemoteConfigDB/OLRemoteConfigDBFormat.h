#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"
#include "platform/foundation/Error.h"

// The printf-like forms of OLRemoteConfigDatabase. A format is SQL text whose specifiers each take
// the next argument: the specifier becomes a "?" parameter and the argument is bound to it, so no
// argument's text ever becomes SQL. Specifiers and what they take:
//
//   %@                  any value (an absent one writes NULL into the SQL, with no parameter)
//   %d %D %i            an integer, as int          %u %U          an integer, as unsigned int
//   %hi %hu             as short / unsigned short   %ld %lu %lld %llu %qi %qu   as 64 bits
//   %c                  an integer, as one character of text
//   %f                  a number, as double         %g             a number, as float
//   %s                  text
//
// "%%" writes "%"; any other character after "%" takes no argument and is written as it is, and
// "h", "l" or "q" without a known continuation write that letter alone. An argument of the wrong
// kind for its specifier, or a count of arguments that differs from the specifiers', fails the
// call (domain kOLRemoteConfigDatabaseErrorDomain, SQLITE_RANGE).
namespace olcommon {

// One argument of a format or a variadic call: absent (nil), an integer (signed or unsigned), a
// double, text or another value to bind.
struct OLRemoteConfigDBFormatArgument {
  std::variant<std::monostate, std::int64_t, std::uint64_t, double, std::string, OLRemoteConfigDBValue> value;
};

namespace internal {

template <typename T>
OLRemoteConfigDBFormatArgument formatArgument(const T& argument) {
  if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
    return {};
  } else if constexpr (std::is_same_v<T, bool>) {
    return {std::int64_t{argument}};
  } else if constexpr (std::signed_integral<T>) {
    return {std::int64_t{argument}};
  } else if constexpr (std::unsigned_integral<T>) {
    return {std::uint64_t{argument}};
  } else if constexpr (std::floating_point<T>) {
    return {double{argument}};
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    return {std::string(std::string_view(argument))};
  } else if constexpr (std::is_same_v<T, OLRemoteConfigDBValue>) {
    return {argument};
  } else if constexpr (std::is_same_v<T, OLRemoteConfigDBData> || std::is_same_v<T, OLRemoteConfigDBDate>) {
    return {OLRemoteConfigDBValue(argument)};
  } else {
    static_assert(std::is_same_v<typename T::value_type, typename T::value_type>, "no SQL value of this type");
    if (!argument) return {};
    return formatArgument(*argument);  // std::optional<U>
  }
}

// The value an argument binds as under "%@" (and in the variadic forms).
OLRemoteConfigDBValue boundValue(const OLRemoteConfigDBFormatArgument& argument);

struct FormattedSQL {
  std::string sql;
  OLRemoteConfigDBArguments arguments;
};

// The format turned into SQL with "?" parameters and the arguments to bind to them.
foundation::Result<FormattedSQL> formattedSQL(std::string_view format,
                                              const std::vector<OLRemoteConfigDBFormatArgument>& arguments);

}  // namespace internal

// The arguments of one variadic call, kept for a query or update that binds them in order.
class OLRemoteConfigDBVAList {
 public:
  template <typename... Args>
  explicit OLRemoteConfigDBVAList(const Args&... arguments)
      : values_{internal::boundValue(internal::formatArgument(arguments))...} {}
  const OLRemoteConfigDBArguments& values() const { return values_; }

 private:
  OLRemoteConfigDBArguments values_;
};

}  // namespace olcommon
