/*
 * Turns the text of a filter list into blocker entries, line by line. parseListEach does the work:
 * it repairs the encoding, splits the text, hands each line to ELLineParser, adds the exception
 * domains and passes the entry on, while a refused line goes to the stream and the loop continues.
 * parseList is a thin layer over it whose callback collects the entries into a vector. The
 * counters live in one local ELListStatistics that the line callback updates and the caller gets
 * back.
 */
#include "Brenvik/FilterListConverter/ELListParser.h"

#include <algorithm>

#include "Brenvik/FilterListConverter/ELLineParser.h"
#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/Utf8.h"

namespace brenvik {
namespace {

// Filtering here, once per list, means the entries can take the result as it stands. {"X.com", "",
// "y.org"} gives {"x.com", "y.org"}.
std::vector<std::string> usableDomains(std::span<const std::string> domains) {
  std::vector<std::string> usable;
  for (const std::string& domain : domains) {
    if (!domain.empty() && foundation::isAscii(domain)) usable.push_back(asciiLowercased(domain));
  }
  return usable;
}

}  // namespace

std::vector<ELBlockerEntry> ELListParser::parseList(std::string_view text, std::int64_t limit,
                                                    std::span<const std::string> exceptionDomains,
                                                    std::ostream& refusals, ELListStatistics* statistics) {
  std::vector<ELBlockerEntry> entries;
  // Most lines of a list become rules, and growing the vector step by step costs more than
  // counting the lines. The cap keeps a text of empty lines from reserving much memory.
  constexpr size_t kMaxReserved = 1 << 17;
  // Only "\n" is counted, so this is an estimate for reserve(): a text split by lone "\r" yields
  // more lines than this, and the vector then grows as usual.
  const size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
  // Zero and negative limits both mean no limit, and are sorted out before the cast to an unsigned
  // type.
  const size_t maxEntries = limit > 0 ? static_cast<size_t>(limit) : SIZE_MAX;
  entries.reserve(std::min({lines, maxEntries, kMaxReserved}));
  const ELListStatistics counted = parseListEach(text, limit, exceptionDomains, refusals,
                                                 [&entries](ELBlockerEntry&& entry) { entries.push_back(std::move(entry)); });
  if (statistics) *statistics = counted;
  return entries;
}

ELListStatistics ELListParser::parseListEach(std::string_view text, std::int64_t limit,
                                             std::span<const std::string> exceptionDomains, std::ostream& refusals,
                                             const std::function<void(ELBlockerEntry&& entry)>& take) {
  // Declared outside the branch because `text` becomes a view into it and is read until the end of
  // the method.
  std::string repaired;
  if (!foundation::isValidUtf8(text)) {
    repaired = foundation::repairUtf8(text);
    text = repaired;
  }
  const std::vector<std::string> exceptions = usableDomains(exceptionDomains);
  const size_t maxEntries = limit > 0 ? static_cast<size_t>(limit) : SIZE_MAX;

  ELListStatistics counted;
  size_t taken = 0;
  enumerateLines(text, [&](std::string_view line) {
    ++counted.linesRead;
    // The line is counted before this check and not parsed after it, so lines beyond the limit
    // raise linesRead but are neither refused nor reported.
    if (taken >= maxEntries) return;
    ELBlockerEntry entry;
    if (auto error = ELLineParser::tryParseLine(line, entry)) {
      ++counted.linesRefused;
      refusals << '[' << error->message() << "] " << error->input() << '\n';
      return;
    }
    ELBlockerEntry::Trigger& trigger = entry.trigger;
    // An included-domain list that exists but is empty counts as none. Rules that do name domains
    // are skipped because Safari takes either if-domain or unless-domain in one trigger, not both.
    if (!exceptions.empty() && (!trigger.ifDomain || trigger.ifDomain->empty())) {
      if (!trigger.unlessDomain) trigger.unlessDomain.emplace();
      // Appended after the rule's own exclusions: "c$domain=~b.com" with the exception x.com ends
      // up with b.com, x.com.
      trigger.unlessDomain->insert(trigger.unlessDomain->end(), exceptions.begin(), exceptions.end());
    }
    ++taken;
    take(std::move(entry));
  });
  return counted;
}

}  // namespace brenvik
