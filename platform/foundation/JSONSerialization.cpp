/*
 * Turns JSON values into text with a writer of its own, and text into values with the nlohmann
 * parser. The writer appends to one string while write and writeContainer call each other down the
 * tree; the first failure travels back up as a reason, which becomes an error, and the partial
 * text is dropped. Reading first counts the nesting in the raw text, then parses, then checks the
 * top level. Both directions share one depth limit, so nesting that can be written can also be
 * read back.
 */
#include "platform/foundation/JSONSerialization.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/foundation/Utf8.h"

namespace foundation {
namespace {

using nlohmann::json;

bool has(JSONWritingOptions options, JSONWritingOptions flag) {
  return (static_cast<unsigned>(options) & static_cast<unsigned>(flag)) != 0;
}
bool has(JSONReadingOptions options, JSONReadingOptions flag) {
  return (static_cast<unsigned>(options) & static_cast<unsigned>(flag)) != 0;
}

Error writeError(std::string description) {
  return Error{kCocoaErrorDomain, kJSONWriteInvalidError, std::move(description)};
}
Error readError(std::string description) {
  return Error{kCocoaErrorDomain, kJSONReadCorruptError, std::move(description)};
}

// Serves for one value: take() moves the text out. After a failure out_ holds a partial text, so
// take() is only for a write that returned nothing.
class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) {}

  // Appends `value`, which sits inside `depth` containers; on failure returns the reason.
  std::optional<std::string> write(const json& value, int depth) {
    switch (value.type()) {
      case json::value_t::null:
        out_ += "null";
        return std::nullopt;
      case json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return std::nullopt;
      case json::value_t::number_integer:
        out_ += std::to_string(value.get<std::int64_t>());
        return std::nullopt;
      // Kept apart from signed integers, because a value above the int64 range, such as
      // 18446744073709551615, would come out negative there.
      case json::value_t::number_unsigned:
        out_ += std::to_string(value.get<std::uint64_t>());
        return std::nullopt;
      case json::value_t::number_float:
        return writeDouble(value.get<double>());
      case json::value_t::string:
        return writeString(value.get_ref<const std::string&>());
      case json::value_t::array:
        return writeContainer('[', ']', value, depth);
      case json::value_t::object:
        return writeContainer('{', '}', value, depth);
      case json::value_t::binary:
        return "invalid type in JSON write (data)";
      case json::value_t::discarded:
        break;
    }
    return "invalid type in JSON write";
  }

  std::string take() { return std::move(out_); }

 private:
  std::optional<std::string> writeDouble(double number) {
    // JSON has no notation for these, and to_chars would write them as words that no JSON reader
    // accepts.
    if (!std::isfinite(number)) return "invalid number value (NaN or infinity) in JSON write";
    // Whole numbers below 2^53 are written as integers, so 2.0 gives "2". Within that range the
    // cast to int64 is exact and cannot overflow; larger values keep the floating-point form
    // below.
    if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
      out_ += std::to_string(static_cast<std::int64_t>(number));
      return std::nullopt;
    }
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // 0.1 stays "0.1" whatever the locale. That takes at most 24 characters, which the buffer
    // holds.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, end);
    return std::nullopt;
  }

  std::optional<std::string> writeString(const std::string& text) {
    // The whole string is checked first, since the loop below copies bytes of 0x80 and above
    // without looking at them.
    if (!isValidUtf8(text)) return "invalid UTF-8 in JSON string";
    static constexpr char kHex[] = "0123456789abcdef";
    out_.push_back('"');
    for (char c : text) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '/': out_ += "\\/"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            out_ += "\\u00";
            out_.push_back(kHex[(c >> 4) & 0xF]);
            out_.push_back(kHex[c & 0xF]);
          } else {
            out_.push_back(c);
          }
      }
    }
    out_.push_back('"');
    return std::nullopt;
  }

  std::optional<std::string> writeContainer(char open, char close, const json& value, int depth) {
    // The outermost container has depth 0, so the innermost one allowed has depth 511, which makes
    // 512 levels. The check also bounds the recursion.
    if (depth >= JSONSerialization::kMaxJSONDepth) return "JSON nesting too deep";
    out_.push_back(open);
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out_.push_back(',');
      first = false;
      newline(depth + 1);
      if (value.is_object()) {
        if (auto failure = writeString(it.key())) return failure;
        out_ += pretty_ ? " : " : ":";
      }
      if (auto failure = write(it.value(), depth + 1)) return failure;
    }
    // An empty container gets no line break, so it stays "{}" or "[]" in pretty output too.
    if (!first) newline(depth);
    out_.push_back(close);
    return std::nullopt;
  }

  void newline(int depth) {
    if (!pretty_) return;
    out_.push_back('\n');
    out_.append(static_cast<size_t>(depth) * 2, ' ');
  }

  bool pretty_;
  std::string out_;
};

// The deepest nesting of arrays and objects in JSON text, counted without parsing it.
int nestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  // Brackets inside strings do not count, and the character after a backslash cannot end a string:
  // ["\"["] has depth 1. Stray closing brackets can take the count below zero, but the parser
  // refuses such text anyway.
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

// Goes through the value level by level: `level` holds pointers to the containers at nesting
// `depth`, and their child containers form the next level. [[1],2] gives one container at depth 1,
// one at depth 2, then none, so the answer is true. A plain string or number starts with an empty
// level and passes.
bool JSONSerialization::isWithinMaxDepth(const json& value) {
  std::vector<const json*> level;
  if (value.is_structured()) level.push_back(&value);
  for (int depth = 1; !level.empty(); ++depth) {
    if (depth > kMaxJSONDepth) return false;
    std::vector<const json*> next;
    for (const json* container : level) {
      for (const json& child : *container) {
        if (child.is_structured()) next.push_back(&child);
      }
    }
    level = std::move(next);
  }
  return true;
}

Error JSONSerialization::tooDeepError() {
  return readError("JSON nesting deeper than " + std::to_string(kMaxJSONDepth) + " levels");
}

Result<std::string> JSONSerialization::dataWithJSONObject(const json& object, JSONWritingOptions options) {
  if (!has(options, JSONWritingOptions::fragmentsAllowed) && !object.is_array() && !object.is_object()) {
    return writeError("invalid top-level type in JSON write");
  }
  Writer writer(has(options, JSONWritingOptions::prettyPrinted));
  if (auto failure = writer.write(object, 0)) return writeError(*failure);
  return writer.take();
}

Result<json> JSONSerialization::JSONObjectWithData(std::string_view data, JSONReadingOptions options) {
  if (data.empty()) return readError("unable to parse empty data");
  // Comes before parsing, so text nested too deep is refused before any value is built from it.
  if (nestingDepth(data) > kMaxJSONDepth) return tooDeepError();
  json value;
  try {
    value = json::parse(data);
  } catch (const json::parse_error& e) {
    return readError("invalid JSON around byte " + std::to_string(e.byte));
  } catch (const json::exception&) {
    return readError("invalid JSON value");
  }
  if (!has(options, JSONReadingOptions::fragmentsAllowed) && !value.is_array() && !value.is_object()) {
    return readError("top-level JSON value is not an array or object and fragments are not allowed");
  }
  return value;
}

}  // namespace foundation
