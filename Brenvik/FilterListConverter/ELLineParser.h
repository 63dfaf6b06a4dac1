#pragma once

#include <optional>
#include <string_view>

#include "Brenvik/FilterListConverter/ELBlockerEntry.h"
#include "Brenvik/FilterListConverter/ELParserError.h"

namespace brenvik {

class ELLineParser {
 public:
  // The rule for one filter line: "pattern", "pattern$options" or "pattern##selector" (an
  // element-hiding rule). Throws ELParserError for an empty line, a header, comment or exception
  // line ("[", "!", "@"), a pattern that is not ASCII or holds "{", a refused option, or a
  // url-filter that Safari would not accept.
  static ELBlockerEntry parseLine(std::string_view line);

  // parseLine, filling the fresh `entry` and returning the refusal instead of throwing it.
  static std::optional<ELParserError> tryParseLine(std::string_view line, ELBlockerEntry& entry);
};

}  // namespace brenvik
