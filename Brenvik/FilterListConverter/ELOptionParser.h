#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "Brenvik/FilterListConverter/ELBlockerEntry.h"
#include "Brenvik/FilterListConverter/ELParserError.h"

namespace brenvik {

class ELOptionParser {
 public:
  // Applies the "$" options of a filter line to `entry`, in order: "match-case", "~match-case",
  // "domain=a.com|~b.com", "third-party", "~third-party", "script", "image", "stylesheet" and
  // "xmlhttprequest". Domains are lower-cased. Throws ELParserError for any other option, a
  // non-ASCII or empty domain, or domains both included and excluded (Safari takes one or the
  // other); options before the offending one stay applied.
  static void parseOptions(std::span<const std::string_view> options, ELBlockerEntry& entry);

  // parseOptions, with the refusal returned instead of thrown.
  static std::optional<ELParserError> tryParseOptions(std::span<const std::string_view> options,
                                                      ELBlockerEntry& entry);
};

}  // namespace brenvik
