#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The parts of a URL text, read as they stand (never resolved against a base URL) by libcurl's URL
// parser. The scheme may be any, an application's own included; a URL without a host
// ("app://?x=1") has an empty one.
struct URLComponents {
  // One item of the query as written: the text before the first '=' and, when there is one, the
  // text after it, both still percent-encoded.
  struct QueryItem {
    std::string name;
    std::optional<std::string> value;
    friend bool operator==(const QueryItem&, const QueryItem&) = default;
  };

  std::string scheme;
  std::string host;
  std::string path;  // percent-escapes decoded where that gives text; "/" when the URL has none
  std::optional<std::string> percentEncodedQuery;   // without the '?'; nothing without one
  std::vector<QueryItem> percentEncodedQueryItems;  // in order; empty pieces ("a&&b") left out

  // Nothing for a text that is not a URL: empty, without a scheme, or malformed.
  static std::optional<URLComponents> parse(std::string_view text);
};

}  // namespace foundation
