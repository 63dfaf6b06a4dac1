/*
 * Turns content-blocker JSON into ContentRule values, stopping at the first error. compile checks
 * the top-level array, then runs readTrigger and readAction on each element; both fill the same
 * rule and return null on success or the message to report. Because the first failing check
 * decides the message, the order of checks is part of the behaviour. Messages become errors in one
 * place, failure.
 */
#include "platform/safari/ContentRuleCompiler.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONSerialization.h"
#include "platform/safari/internal/UrlFilterSyntax.h"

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

// One row of a table that pairs a JSON spelling with its enum value.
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

// Exact, case-sensitive match, so "Block" is not "block". The pointer refers into the table, and
// null means the name is unknown.
template <typename Value, size_t N>
const Value* lookUp(const Named<Value> (&table)[N], std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) return &entry.value;
  }
  return nullptr;
}

// Reads a JSON array of strings whose names are in `table` into a mask of their values.
template <typename Value, size_t N>
bool readMask(const json& trigger, const char* key, const Named<Value> (&table)[N], unsigned& mask) {
  auto it = trigger.find(key);
  // A missing key is valid and leaves the mask at 0, which a rule reads as "any"; an empty array
  // ends the same way.
  if (it == trigger.end()) return true;
  if (!it->is_array()) return false;
  for (const json& item : *it) {
    const Value* value = item.is_string() ? lookUp(table, item.get_ref<const std::string&>()) : nullptr;
    if (!value) return false;
    // Names accumulate as bits: ["image","raw"] gives 2 | 32 = 34. A repeated name changes
    // nothing.
    mask |= static_cast<unsigned>(*value);
  }
  return true;
}

bool isLowerCaseAscii(const std::string& domain) {
  for (char c : domain) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass the comparison with 0x80. Nothing else about the domain is checked, so "*.a.com"
    // passes.
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

// Reads the one optional condition list; the message of the failure, or null. Top-URL conditions
// are url-filters, checked once the list is read.
const char* readCondition(const json& trigger, ContentRule& rule) {
  const json* list = nullptr;
  for (const auto& condition : kConditions) {
    auto it = trigger.find(condition.name);
    if (it == trigger.end()) continue;
    // A non-null list means a condition was already found. This comes before any look at the
    // contents, so two conditions give this message even when one of them is malformed.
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
  // Runs only after the whole list has proved to be non-empty strings, so ["[",1] reports an
  // invalid list and not an unsupported expression.
  if (!domains) {
    for (const std::string& topUrl : rule.conditionValues) {
      if (!ContentRuleCompiler::isSupportedUrlFilter(topUrl)) return kUnsupportedRegex;
    }
  }
  return nullptr;
}

// Keys not looked up here are ignored. The filter is read before the optional keys, so a bad
// url-filter hides errors in those and in the conditions.
const char* readTrigger(const json& object, ContentRule& rule) {
  auto trigger = object.find("trigger");
  if (trigger == object.end() || !trigger->is_object()) return kInvalidTrigger;

  auto urlFilter = trigger->find("url-filter");
  // An empty string stops here with the url-filter message and does not reach the expression
  // check.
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

// A selector is read only for css-display-none; with another action type the key is ignored and
// rule.selector stays empty.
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
  return internal::isSupportedUrlFilter(pattern);
}

foundation::Result<std::vector<ContentRule>> ContentRuleCompiler::compile(std::string_view data) {
  // Fragments are allowed so that a valid non-container document, such as "rules" in quotes,
  // parses and then fails as not an array instead of as unparsable.
  auto parsed = foundation::JSONSerialization::JSONObjectWithData(data, foundation::JSONReadingOptions::fragmentsAllowed);
  if (!parsed) return failure(kFailedToParse);
  const json& rules = parsed.value();
  if (!rules.is_array()) return failure(kNotAnArray);
  // Tested before the reserve and the loop, so an oversized array costs no rule storage. Exactly
  // kMaxContentRules is accepted.
  if (rules.size() > kMaxContentRules) return failure(kTooManyRules);
  if (rules.empty()) return failure(kEmptyExtension);

  std::vector<ContentRule> compiled;
  compiled.reserve(rules.size());
  for (const json& object : rules) {
    if (!object.is_object()) return failure(kInvalidTrigger);
    // The rule is filled in place. The reference is used only within this iteration, and a
    // half-filled rule goes away with the vector when a later check fails.
    ContentRule& rule = compiled.emplace_back();
    if (const char* message = readTrigger(object, rule)) return failure(message);
    if (const char* message = readAction(object, rule)) return failure(message);
  }
  return compiled;
}

}  // namespace safari
