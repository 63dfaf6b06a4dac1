/*
 * Applies the "$" options of a filter line to the trigger of an entry. tryParseOptions walks the
 * options in order, changing the trigger as it goes and leaving domains and resource types to
 * helpers, and checks the domain lists as a whole once the loop is done. A refusal carries the
 * complete option list as printed by describe(), whichever option caused it. parseOptions runs the
 * same code and throws the refusal. Nothing is rolled back, so a caller that gets an error holds a
 * partly changed entry.
 */
#include "Brenvik/FilterListConverter/ELOptionParser.h"

#include <string>
#include <utility>
#include <vector>

#include "Brenvik/FilterListConverter/ELText.h"
#include "platform/foundation/Utf8.h"

namespace brenvik {
namespace {

// The options as the platform prints an array of strings: ["domain=a.com", "popup"].
std::string describe(std::span<const std::string_view> options) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string description = "[";
  for (size_t i = 0; i < options.size(); ++i) {
    if (i > 0) description += ", ";
    description.push_back('"');
    for (char c : options[i]) {
      switch (c) {
        case '\\': description += "\\\\"; break;
        case '"': description += "\\\""; break;
        case '\'': description += "\\'"; break;
        case '\0': description += "\\0"; break;
        case '\t': description += "\\t"; break;
        case '\n': description += "\\n"; break;
        case '\r': description += "\\r"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            description += "\\u{";
            description.push_back(kHex[(c >> 4) & 0xF]);
            description.push_back(kHex[c & 0xF]);
            description.push_back('}');
          } else {
            description.push_back(c);
          }
      }
    }
    description.push_back('"');
  }
  description.push_back(']');
  return description;
}

// The list comes into being with its first value, so a list that this code made holds at least one
// element. The check for both domain lists in tryParseOptions relies on that.
void append(std::optional<std::vector<std::string>>& list, std::string value) {
  if (!list) list.emplace();
  list->push_back(std::move(value));
}

// A missing list has no empty domain; the question is about the elements, not about the list
// itself being empty.
bool hasEmpty(const std::optional<std::vector<std::string>>& domains) {
  if (!domains) return false;
  for (const std::string& domain : *domains) {
    if (domain.empty()) return true;
  }
  return false;
}

// Adds the domains of a "domain=" option, lower-cased: the text after the first "=" up to any
// further "=", split at every "|", a leading "~" excluding the domain. False when a piece is not
// ASCII; the pieces before it stay added.
bool applyDomains(std::string_view option, ELBlockerEntry::Trigger& trigger) {
  // For "domain=a.com=b.com|c.com" the first cut leaves "a.com=b.com|c.com" and the second
  // "a.com". Without a further "=", find() gives npos and substr() keeps the whole value.
  std::string_view value = option.substr(option.find('=') + 1);
  value = value.substr(0, value.find('='));
  // Runs once more than there are bars, so "a.com|" adds "a.com" and then "", and an empty value
  // adds a single "". Those empty pieces are kept on purpose for hasEmpty() to find later.
  for (;;) {
    const size_t bar = value.find('|');
    std::string_view piece = value.substr(0, bar);
    // Checked before anything is added, and with the "~" still in place, which is ASCII itself and
    // does not affect the answer.
    if (!foundation::isAscii(piece)) return false;
    if (piece.starts_with('~')) {
      append(trigger.unlessDomain, asciiLowercased(piece.substr(1)));
    } else {
      append(trigger.ifDomain, asciiLowercased(piece));
    }
    if (bar == std::string_view::npos) return true;
    value.remove_prefix(bar + 1);
  }
}

// Adds the resource type that `option` names; false when it names none.
bool applyResourceType(std::string_view option, ELBlockerEntry::Trigger& trigger) {
  // Names are compared exactly, so "Script" and " script" match nothing. A type given twice is
  // added twice.
  static constexpr struct {
    std::string_view option;
    const char* resourceType;
  } kResourceTypes[] = {
      {"script", "script"},
      {"image", "image"},
      {"stylesheet", "style-sheet"},
      {"xmlhttprequest", "raw"},
  };
  for (const auto& known : kResourceTypes) {
    if (option == known.option) {
      append(trigger.resourceType, known.resourceType);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ELParserError> ELOptionParser::tryParseOptions(std::span<const std::string_view> options,
                                                             ELBlockerEntry& entry) {
  ELBlockerEntry::Trigger& trigger = entry.trigger;
  for (std::string_view option : options) {
    // Plain assignment lets the last of several contradicting options win; the load type below
    // works the same way, so "third-party" followed by "~third-party" leaves first-party.
    if (option == "match-case") {
      trigger.urlFilterIsCaseSensitive = true;
    } else if (option == "~match-case") {
      trigger.urlFilterIsCaseSensitive = false;
    } else if (option.starts_with("domain=")) {
      if (!applyDomains(option, trigger)) {
        return ELParserError::InvalidInput("Options contain non-ASCII", describe(options));
      }
    } else if (option == "third-party") {
      trigger.loadType = std::vector<std::string>{"third-party"};
    } else if (option == "~third-party") {
      trigger.loadType = std::vector<std::string>{"first-party"};
    } else if (!applyResourceType(option, trigger)) {
      // This is the last branch, so any option not recognised so far ends here, the empty string
      // included.
      return ELParserError::InvalidInput("Unsupported option(s)", describe(options));
    }
  }
  // Safari refuses a whole rule file over one rule with an empty domain or with both lists.
  if (hasEmpty(trigger.ifDomain) || hasEmpty(trigger.unlessDomain)) {
    return ELParserError::InvalidInput("Options contain an empty domain", describe(options));
  }
  // Having both lists is enough for a refusal, even when they came from two separate "domain="
  // options.
  if (trigger.ifDomain && trigger.unlessDomain) {
    return ELParserError::InvalidInput("Options contain domain and ~domain", describe(options));
  }
  return std::nullopt;
}

void ELOptionParser::parseOptions(std::span<const std::string_view> options, ELBlockerEntry& entry) {
  if (auto error = tryParseOptions(options, entry)) throw std::move(*error);
}

}  // namespace brenvik
