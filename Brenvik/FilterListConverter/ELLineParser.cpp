#include "Brenvik/FilterListConverter/ELLineParser.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Brenvik/FilterListConverter/ELFilterParser.h"
#include "Brenvik/FilterListConverter/ELOptionParser.h"
#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/safari/ContentRuleCompiler.h"

namespace brenvik {
namespace {

ELParserError refuse(std::string message, std::string_view line) {
  return ELParserError::InvalidInput(std::move(message), std::string(line));
}

std::vector<std::string_view> splitOptions(std::string_view text) {
  std::vector<std::string_view> options;
  if (text.empty()) return options;
  for (;;) {
    const size_t comma = text.find(',');
    options.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return options;
    text.remove_prefix(comma + 1);
  }
}

// What a pattern holds, as far as taking its line goes, gathered in one pass: bytes beyond ASCII,
// a "{", and regular-expression syntax of its own. Only "$", counts and backslashes in a pattern
// reach its url-filter as syntax; without them the url-filter is made of the converter's own
// fragments, escaped characters and literal ones, which Safari always takes (a property the
// converter's tests hold it to), and Safari's check, the costliest step of a line, is left out.
enum PatternTrait : unsigned char { kNonAscii = 1, kBrace = 2, kSyntax = 4 };

unsigned traitsOf(std::string_view pattern) {
  static constexpr auto kTraits = [] {
    std::array<unsigned char, 256> traits{};
    for (int c = 0x80; c < 0x100; ++c) traits[c] = kNonAscii;
    for (const char c : std::string_view("$}\\")) traits[static_cast<unsigned char>(c)] = kSyntax;
    traits['{'] = kBrace | kSyntax;
    return traits;
  }();
  unsigned traits = 0;
  for (const char c : pattern) traits |= kTraits[static_cast<unsigned char>(c)];
  return traits;
}

}  // namespace

std::optional<ELParserError> ELLineParser::tryParseLine(std::string_view line, ELBlockerEntry& entry) {
  if (line.empty()) return refuse("Unknown error", line);
  const char first = line.front();
  if (first == '[' || first == '!' || first == '@') {
    return refuse(std::string("Unsupported prefix: ") + first, line);
  }

  std::string_view pattern = line;
  std::string_view selector;
  std::string_view optionText;
  std::string joinedPattern;  // the pattern when a "$" has to be dropped from inside it
  if (const size_t hashes = line.find("##"); hashes != std::string_view::npos) {
    pattern = line.substr(0, hashes);
    selector = line.substr(hashes + 2);
    selector = selector.substr(0, selector.find("##"));
  } else if (const size_t dollar = line.rfind('$'); dollar != std::string_view::npos) {
    pattern = line.substr(0, dollar);
    optionText = line.substr(dollar + 1);
    if (pattern.find('$') != std::string_view::npos) {
      for (char c : pattern) {
        if (c != '$') joinedPattern.push_back(c);
      }
      pattern = joinedPattern;
    }
  }

  const unsigned traits = traitsOf(pattern);
  if (traits & kNonAscii) return refuse("Filter contains non-ASCII", line);
  if (traits & kBrace) return refuse("Filter contains {", line);

  const std::vector<std::string_view> options = splitOptions(optionText);
  entry.trigger.urlFilter = ELFilterParser::convertFilter(pattern);
  if (!selector.empty()) {
    entry.action.type = "CssDisplayNone";
    entry.action.selector = std::string(selector);
  } else {
    entry.action.type = "Block";
  }
  if (auto error = ELOptionParser::tryParseOptions(options, entry)) return error;

  // Safari refuses a whole rule file over one url-filter outside its regular-expression subset.
  if ((traits & kSyntax) && !safari::ContentRuleCompiler::isSupportedUrlFilter(*entry.trigger.urlFilter)) {
    return refuse("Filter contains unsupported regular expression syntax", line);
  }
  return std::nullopt;
}

ELBlockerEntry ELLineParser::parseLine(std::string_view line) {
  ELBlockerEntry entry;
  if (auto error = tryParseLine(line, entry)) throw std::move(*error);
  return entry;
}

}  // namespace brenvik
