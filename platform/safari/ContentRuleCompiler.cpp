#include "platform/safari/ContentRuleCompiler.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONSerialization.h"

namespace safari {
namespace {

using nlohmann::json;

constexpr const char* kFailedToParse = "Failed to parse the JSON String.";
constexpr const char* kNotAnArray = "Invalid input, the top level structure is not an array.";
constexpr const char* kTooManyRules = "Too many rules in JSON array.";
constexpr const char* kEmptyExtension = "Empty extension.";
constexpr const char* kInvalidTrigger = "Invalid trigger object.";
constexpr const char* kInvalidUrlFilter = "Invalid url-filter object.";
constexpr const char* kUnsupportedRegex = "Invalid or unsupported regular expression.";
constexpr const char* kInvalidConditions =
    "Invalid list of if-domain, unless-domain, if-top-url, or unless-top-url conditions.";
constexpr const char* kDomainsLowerCase =
    "Domains must be lower case ASCII. Use punycode to encode non-ASCII characters.";
constexpr const char* kOneCondition =
    "A trigger cannot have more than one condition (if-domain, unless-domain, if-top-url, or unless-top-url)";
constexpr const char* kInvalidActionType = "Invalid action type.";
constexpr const char* kSelectorRequired = "Invalid css-display-none action type. Requires a selector.";

template <typename Value>
struct Named {
  std::string_view name;
  Value value;
};

constexpr Named<ResourceType> kResourceTypes[] = {
    {"document", ResourceType::document}, {"image", ResourceType::image},
    {"style-sheet", ResourceType::styleSheet}, {"script", ResourceType::script},
    {"font", ResourceType::font}, {"raw", ResourceType::raw},
    {"svg-document", ResourceType::svgDocument}, {"media", ResourceType::media},
    {"popup", ResourceType::popup}, {"ping", ResourceType::ping},
    {"fetch", ResourceType::fetch}, {"websocket", ResourceType::websocket},
    {"other", ResourceType::other},
};
constexpr Named<LoadType> kLoadTypes[] = {
    {"first-party", LoadType::firstParty},
    {"third-party", LoadType::thirdParty},
};
constexpr Named<ConditionKind> kConditions[] = {
    {"if-domain", ConditionKind::ifDomain},
    {"unless-domain", ConditionKind::unlessDomain},
    {"if-top-url", ConditionKind::ifTopUrl},
    {"unless-top-url", ConditionKind::unlessTopUrl},
};
constexpr Named<ActionType> kActionTypes[] = {
    {"block", ActionType::block},
    {"block-cookies", ActionType::blockCookies},
    {"css-display-none", ActionType::cssDisplayNone},
    {"ignore-previous-rules", ActionType::ignorePreviousRules},
    {"make-https", ActionType::makeHttps},
};

template <typename Value, size_t N>
const Value* lookUp(const Named<Value> (&table)[N], std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) return &entry.value;
  }
  return nullptr;
}

bool isPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// Characters that stand for themselves outside a set.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  constexpr std::string_view kSpecial = ".[()?*+$^|{\\";
  for (int c = 0x20; c <= 0x7E; ++c) plain[c] = kSpecial.find(static_cast<char>(c)) == std::string_view::npos;
  return plain;
}();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads a literal character or an escaped punctuation character at `i`, inside or outside a set.
bool readCharacter(std::string_view pattern, size_t& i, char& value) {
  char c = pattern[i];
  if (c == '\\') {
    if (i + 1 >= pattern.size()) return false;
    c = pattern[i + 1];
    if (!isPrintableAscii(c) || isAlphanumeric(c)) return false;  // \d, \b, \1, ...
    i += 2;
  } else {
    if (!isPrintableAscii(c)) return false;
    i += 1;
  }
  value = c;
  return true;
}

// Reads the character set that opens at `i`: "[" and an optional "^", one or more characters or
// ranges, then "]".
bool readSet(std::string_view pattern, size_t& i) {
  ++i;
  if (i < pattern.size() && pattern[i] == '^') ++i;
  size_t members = 0;
  for (;; ++members) {
    if (i >= pattern.size()) return false;
    if (pattern[i] == ']') break;
    char low;
    if (!readCharacter(pattern, i, low)) return false;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      ++i;
      char high;
      if (!readCharacter(pattern, i, high) || high < low) return false;
    }
  }
  ++i;
  return members > 0;
}

// Whether the "{" at `i` opens a counted repetition: "{m}", "{m,}" or "{m,n}". Any other "{" is a
// literal character, as in a browser's regular expressions.
bool opensCountedRepetition(std::string_view pattern, size_t i) {
  size_t j = i + 1;
  auto skipDigits = [&] {
    const size_t start = j;
    while (j < pattern.size() && isDigit(pattern[j])) ++j;
    return j > start;
  };
  if (!skipDigits()) return false;
  if (j < pattern.size() && pattern[j] == ',') {
    ++j;
    skipDigits();
  }
  return j < pattern.size() && pattern[j] == '}';
}

// Reads a JSON array of strings whose names are in `table` into a mask of their values.
template <typename Value, size_t N>
bool readMask(const json& trigger, const char* key, const Named<Value> (&table)[N], unsigned& mask) {
  auto it = trigger.find(key);
  if (it == trigger.end()) return true;
  if (!it->is_array()) return false;
  for (const json& item : *it) {
    const Value* value = item.is_string() ? lookUp(table, item.get_ref<const std::string&>()) : nullptr;
    if (!value) return false;
    mask |= static_cast<unsigned>(*value);
  }
  return true;
}

bool isLowerCaseAscii(const std::string& domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

// Reads the one optional condition list; the message of the failure, or null.
const char* readCondition(const json& trigger, ContentRule& rule) {
  const json* list = nullptr;
  for (const auto& condition : kConditions) {
    auto it = trigger.find(condition.name);
    if (it == trigger.end()) continue;
    if (list) return kOneCondition;
    list = &*it;
    rule.condition = condition.value;
  }
  if (!list) return nullptr;
  if (!list->is_array() || list->empty()) return kInvalidConditions;
  const bool domains = rule.condition == ConditionKind::ifDomain || rule.condition == ConditionKind::unlessDomain;
  for (const json& item : *list) {
    if (!item.is_string() || item.get_ref<const std::string&>().empty()) return kInvalidConditions;
    const std::string& value = item.get_ref<const std::string&>();
    if (domains && !isLowerCaseAscii(value)) return kDomainsLowerCase;
    rule.conditionValues.push_back(value);
  }
  return nullptr;
}

const char* readTrigger(const json& object, ContentRule& rule) {
  auto trigger = object.find("trigger");
  if (trigger == object.end() || !trigger->is_object()) return kInvalidTrigger;

  auto urlFilter = trigger->find("url-filter");
  if (urlFilter == trigger->end() || !urlFilter->is_string() || urlFilter->get_ref<const std::string&>().empty()) {
    return kInvalidUrlFilter;
  }
  rule.urlFilter = urlFilter->get<std::string>();
  if (!ContentRuleCompiler::isSupportedUrlFilter(rule.urlFilter)) return kUnsupportedRegex;

  if (auto caseSensitive = trigger->find("url-filter-is-case-sensitive"); caseSensitive != trigger->end()) {
    if (!caseSensitive->is_boolean()) return kInvalidTrigger;
    rule.urlFilterIsCaseSensitive = caseSensitive->get<bool>();
  }
  if (!readMask(*trigger, "resource-type", kResourceTypes, rule.resourceTypes) ||
      !readMask(*trigger, "load-type", kLoadTypes, rule.loadTypes)) {
    return kInvalidTrigger;
  }
  return readCondition(*trigger, rule);
}

const char* readAction(const json& object, ContentRule& rule) {
  auto action = object.find("action");
  if (action == object.end() || !action->is_object()) return kInvalidActionType;
  auto type = action->find("type");
  const ActionType* known =
      type != action->end() && type->is_string() ? lookUp(kActionTypes, type->get_ref<const std::string&>()) : nullptr;
  if (!known) return kInvalidActionType;
  rule.action = *known;
  if (rule.action == ActionType::cssDisplayNone) {
    auto selector = action->find("selector");
    if (selector == action->end() || !selector->is_string() || selector->get_ref<const std::string&>().empty()) {
      return kSelectorRequired;
    }
    rule.selector = selector->get<std::string>();
  }
  return nullptr;
}

foundation::Error failure(const char* message) {
  return foundation::Error{kWKErrorDomain, kWKErrorContentRuleListStoreCompileFailed, message};
}

}  // namespace

bool ContentRuleCompiler::isSupportedUrlFilter(std::string_view pattern) {
  if (pattern.empty()) return false;
  size_t i = pattern.front() == '^' ? 1 : 0;
  size_t depth = 0;
  bool quantifiable = false;  // whether a quantifier may follow here
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (kPlain[static_cast<unsigned char>(c)]) {
      ++i;
      quantifiable = true;
      continue;
    }
    switch (c) {
      case '.':
        ++i;
        quantifiable = true;
        break;
      case '[':
        if (!readSet(pattern, i)) return false;
        quantifiable = true;
        break;
      case '(':
        if (pattern.substr(i, 2) == "(?") {
          if (pattern.substr(i, 3) != "(?:") return false;  // lookaround, named groups
          i += 3;
        } else {
          i += 1;
        }
        ++depth;
        quantifiable = false;
        break;
      case ')':
        if (depth == 0) return false;
        --depth;
        ++i;
        quantifiable = true;
        break;
      case '?':
      case '*':
      case '+':
        if (!quantifiable) return false;
        ++i;
        quantifiable = false;
        break;
      case '$':
        if (i + 1 != pattern.size() || depth != 0) return false;
        ++i;
        break;
      case '{':
        if (opensCountedRepetition(pattern, i)) return false;
        ++i;
        quantifiable = true;
        break;
      case '^':
      case '|':
        return false;
      default: {
        char literal;
        if (!readCharacter(pattern, i, literal)) return false;
        quantifiable = true;
      }
    }
  }
  return depth == 0;
}

foundation::Result<std::vector<ContentRule>> ContentRuleCompiler::compile(std::string_view data) {
  auto parsed = foundation::JSONSerialization::JSONObjectWithData(data, foundation::JSONReadingOptions::fragmentsAllowed);
  if (!parsed) return failure(kFailedToParse);
  const json& rules = parsed.value();
  if (!rules.is_array()) return failure(kNotAnArray);
  if (rules.size() > kMaxContentRules) return failure(kTooManyRules);
  if (rules.empty()) return failure(kEmptyExtension);

  std::vector<ContentRule> compiled;
  compiled.reserve(rules.size());
  for (const json& object : rules) {
    if (!object.is_object()) return failure(kInvalidTrigger);
    ContentRule& rule = compiled.emplace_back();
    if (const char* message = readTrigger(object, rule)) return failure(message);
    if (const char* message = readAction(object, rule)) return failure(message);
  }
  return compiled;
}

}  // namespace safari
