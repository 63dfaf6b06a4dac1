#pragma once

#include <string>
#include <string_view>

namespace brenvik {

class ELFilterParser {
 public:
  // The "url-filter" regular expression for the URL pattern of a filter line: "*" matches
  // anything, "^" a separator, a leading "||" a domain start, "|" at either end an anchor; every
  // other character stands for itself. An empty pattern gives ".*". Never fails; whether Safari
  // accepts the result is checked elsewhere.
  static std::string convertFilter(std::string_view pattern);
};

}  // namespace brenvik
