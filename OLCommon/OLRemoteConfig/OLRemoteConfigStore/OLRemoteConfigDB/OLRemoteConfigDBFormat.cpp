/*
 * Turns a printf-like SQL format and its arguments into SQL with "?" placeholders and a list of
 * values to bind, so the text of an argument does not become part of the SQL. formattedSQL walks
 * the format once, specifierAt recognises a specifier, and readValue converts the next argument to
 * the type that specifier asks for. Arguments are used strictly in order. A wrong number of them,
 * or one of an unsuitable kind, gives an error and no partial SQL.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBFormat.h"

#include <sqlite3.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"

namespace olcommon::internal {
namespace {

// How a specifier reads its argument.
enum class Reading { object, int32, uint32, int16, uint16, int64, uint64, character, float64, float32, text };

foundation::Error formatError(std::string message) {
  return foundation::Error{kOLRemoteConfigDatabaseErrorDomain, SQLITE_RANGE, std::move(message)};
}

// The specifier at `format[at]` (just after "%"): how it reads, and how many characters it takes.
// Nothing for a character that takes no argument.
std::optional<std::pair<Reading, std::size_t>> specifierAt(std::string_view format, std::size_t at) {
  // Looks ahead without reading past the end: a format that ends in "%l" sees '\0' here and is
  // treated as having no specifier.
  const auto next = [&](std::size_t offset) { return at + offset < format.size() ? format[at + offset] : '\0'; };
  switch (format[at]) {
    case '@': return std::pair(Reading::object, 1);
    case 'd': case 'D': case 'i': return std::pair(Reading::int32, 1);
    case 'u': case 'U': return std::pair(Reading::uint32, 1);
    case 'c': return std::pair(Reading::character, 1);
    case 'f': return std::pair(Reading::float64, 1);
    case 'g': return std::pair(Reading::float32, 1);
    case 's': return std::pair(Reading::text, 1);
    // A length letter counts only together with a known second letter. For "%hd" nothing is
    // returned, so the caller writes the "h" and then the "d" as plain text and uses no argument.
    case 'h':
      if (next(1) == 'i') return std::pair(Reading::int16, 2);
      if (next(1) == 'u') return std::pair(Reading::uint16, 2);
      return std::nullopt;
    case 'q':
      if (next(1) == 'i') return std::pair(Reading::int64, 2);
      if (next(1) == 'u') return std::pair(Reading::uint64, 2);
      return std::nullopt;
    case 'l':
      if (next(1) == 'd') return std::pair(Reading::int64, 2);
      if (next(1) == 'u') return std::pair(Reading::uint64, 2);
      if (next(1) == 'l' && next(2) == 'd') return std::pair(Reading::int64, 3);
      if (next(1) == 'l' && next(2) == 'u') return std::pair(Reading::uint64, 3);
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<std::int64_t> integerOf(const OLRemoteConfigDBFormatArgument& argument) {
  if (const auto* number = std::get_if<std::int64_t>(&argument.value)) return *number;
  // Keeps the bits, not the value, when the number exceeds the signed range: 18446744073709551615
  // becomes -1.
  if (const auto* number = std::get_if<std::uint64_t>(&argument.value)) return static_cast<std::int64_t>(*number);
  // Floating-point numbers and text end here, so an integer specifier given 1.5 is an error and
  // does not cut it to 1.
  return std::nullopt;
}

// Accepts integers as well, so "%f" may be given 3; large integers can lose their lowest digits in
// the conversion.
std::optional<double> numberOf(const OLRemoteConfigDBFormatArgument& argument) {
  if (const auto* number = std::get_if<double>(&argument.value)) return *number;
  if (const auto* number = std::get_if<std::int64_t>(&argument.value)) return static_cast<double>(*number);
  if (const auto* number = std::get_if<std::uint64_t>(&argument.value)) return static_cast<double>(*number);
  return std::nullopt;
}

// The value the reading makes of the argument; nothing when the argument is of another kind.
std::optional<OLRemoteConfigDBValue> readValue(Reading reading, const OLRemoteConfigDBFormatArgument& argument) {
  const std::optional<std::int64_t> integer = integerOf(argument);
  switch (reading) {
    case Reading::object: return boundValue(argument);
    // The 32- and 16-bit readings cut the number to their width and widen it again, as a C
    // argument of that type would read. 4294967295 read as int32 gives -1, and -1 read as uint32
    // gives 4294967295.
    case Reading::int32: if (integer) return std::int64_t{static_cast<std::int32_t>(*integer)}; break;
    case Reading::uint32: if (integer) return std::int64_t{static_cast<std::uint32_t>(*integer)}; break;
    case Reading::int16: if (integer) return std::int64_t{static_cast<std::int16_t>(*integer)}; break;
    case Reading::uint16: if (integer) return std::int64_t{static_cast<std::uint16_t>(*integer)}; break;
    case Reading::int64:
    case Reading::uint64: if (integer) return *integer; break;
    // Bound as a text of one character, not as a number: 65 becomes "A".
    case Reading::character: if (integer) return std::string(1, static_cast<char>(*integer)); break;
    case Reading::float64:
      if (std::optional<double> number = numberOf(argument)) return *number;
      break;
    case Reading::float32:
      // The detour through float drops precision on purpose of the type, so 0.1 is bound as about
      // 0.100000001.
      if (std::optional<double> number = numberOf(argument)) return double{static_cast<float>(*number)};
      break;
    case Reading::text:
      if (const auto* text = std::get_if<std::string>(&argument.value)) return *text;
      break;
  }
  return std::nullopt;
}

}  // namespace

OLRemoteConfigDBValue boundValue(const OLRemoteConfigDBFormatArgument& argument) {
  return std::visit(
      [](const auto& value) -> OLRemoteConfigDBValue {
        using T = std::decay_t<decltype(value)>;
        // SQLite integers are signed 64-bit, so an unsigned value is passed on with the same bits
        // and turns negative above INT64_MAX.
        if constexpr (std::is_same_v<T, std::uint64_t>) {
          return static_cast<std::int64_t>(value);
        } else {
          return OLRemoteConfigDBValue(value);
        }
      },
      argument.value);
}

// With "a = %d AND b = %@" and the arguments 5 and null, the result is "a = ? AND b = NULL" with
// the single bound value 5.
foundation::Result<FormattedSQL> formattedSQL(std::string_view format,
                                              const std::vector<OLRemoteConfigDBFormatArgument>& arguments) {
  FormattedSQL formatted;
  std::size_t taken = 0;
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format[at] != '%') {
      formatted.sql += format[at];
      continue;
    }
    // Steps onto the character after "%"; a "%" that ends the format has none and is dropped.
    if (++at == format.size()) break;
    const std::optional<std::pair<Reading, std::size_t>> specifier = specifierAt(format, at);
    if (!specifier) {
      // Only the "%" disappears: "%%" gives "%" and "%x" gives "x". No argument is used up.
      formatted.sql += format[at];
      continue;
    }
    // The specifier as written, with its "%", for the error message. This has to be taken before
    // the next line moves the position.
    const std::string_view written = format.substr(at - 1, specifier->second + 1);
    // Stops on the last character of the specifier, since the loop adds one more: for "%lld" it
    // moves by 2, from the first "l" to the "d".
    at += specifier->second - 1;
    if (taken == arguments.size()) {
      return formatError("the format wants more arguments than the " + std::to_string(arguments.size()) + " given");
    }
    const OLRemoteConfigDBFormatArgument& argument = arguments[taken++];
    // A null is written into the SQL as the word NULL and not bound, so the result can have fewer
    // placeholders than arguments. Only "%@" accepts a null; the other specifiers reject it below.
    if (specifier->first == Reading::object && std::holds_alternative<std::monostate>(argument.value)) {
      formatted.sql += "NULL";
      continue;
    }
    std::optional<OLRemoteConfigDBValue> value = readValue(specifier->first, argument);
    // The index was already advanced, so the message counts arguments from 1.
    if (!value) return formatError("argument " + std::to_string(taken) + " does not suit " + std::string(written));
    formatted.sql += '?';
    formatted.arguments.push_back(std::move(*value));
  }
  // Arguments left over are an error too, since they suggest that format and call do not belong
  // together.
  if (taken != arguments.size()) {
    return formatError("the format takes " + std::to_string(taken) + " arguments, not " + std::to_string(arguments.size()));
  }
  return formatted;
}

}  // namespace olcommon::internal
