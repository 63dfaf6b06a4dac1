#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Brenvik/FilterListConverter/ELBlockerEntry.h"

namespace brenvik {

struct ELListStatistics {
  size_t linesRead = 0;
  size_t linesRefused = 0;
};

class ELListParser {
 public:
  // The rules of a filter list, one per accepted line, in order. Each refused line is reported on
  // `refusals` as "[message] input"; the list goes on. Once `limit` rules are taken (when above 0)
  // the remaining lines are only counted. Every rule without included domains excludes the
  // `exceptionDomains` (lower-cased; empty and non-ASCII ones are left out). Ill-formed UTF-8 in
  // `text` reads as U+FFFD.
  static std::vector<ELBlockerEntry> parseList(std::string_view text, std::int64_t limit,
                                               std::span<const std::string> exceptionDomains,
                                               std::ostream& refusals = std::cout,
                                               ELListStatistics* statistics = nullptr);
  // The same rules, each handed to `take` as soon as it is made rather than collected, so that a
  // large list needs no more memory than one rule.
  static ELListStatistics parseListEach(std::string_view text, std::int64_t limit,
                                        std::span<const std::string> exceptionDomains, std::ostream& refusals,
                                        const std::function<void(ELBlockerEntry&& entry)>& take);
};

}  // namespace brenvik
