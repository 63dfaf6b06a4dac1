#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "Brenvik/FilterListConverter/ELBlockerEntry.h"
#include "Brenvik/FilterListConverter/ELListParser.h"
#include "tools/brenvik-convert/LineReader.h"

struct ConversionSettings {
  std::int64_t limit = 0;  // none when not above 0
  std::span<const std::string> exceptionDomains;
  bool pretty = false;
};

struct PieceConversion {
  brenvik::ELListStatistics statistics;
  size_t rulesWritten = 0;  // rules the stream took
  bool readFailed = false;
};

// Converts the list that `reader` reads, `first` being its first piece, into `rules`, and lists
// the refused lines on `refusals`: the same rules, refusals and statistics, in the same order, as
// ELListParser::parseListEach over the whole text. The calling thread reads pieces, writes the
// converted ones and converts some; one more thread converts the others once there are two. With a
// limit the calling thread converts them all, in order, since how many rules a piece may take
// depends on those before it. Stops reading at a read error.
PieceConversion convertPieces(LineReader& reader, std::string first, const ConversionSettings& settings,
                              brenvik::ELRulesJSONStream& rules, std::ostream& refusals);
