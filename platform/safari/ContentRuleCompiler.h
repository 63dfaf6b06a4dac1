#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace safari {

inline constexpr const char* kWKErrorDomain = "WKErrorDomain";
inline constexpr long kWKErrorContentRuleListStoreCompileFailed = 6;
inline constexpr size_t kMaxContentRules = 150000;

enum class ResourceType : unsigned {
  document = 1u << 0,
  image = 1u << 1,
  styleSheet = 1u << 2,
  script = 1u << 3,
  font = 1u << 4,
  raw = 1u << 5,
  svgDocument = 1u << 6,
  media = 1u << 7,
  popup = 1u << 8,
  ping = 1u << 9,
  fetch = 1u << 10,
  websocket = 1u << 11,
  other = 1u << 12,
};

enum class LoadType : unsigned {
  firstParty = 1u << 0,
  thirdParty = 1u << 1,
};

enum class ConditionKind { none, ifDomain, unlessDomain, ifTopUrl, unlessTopUrl };

enum class ActionType { block, blockCookies, cssDisplayNone, ignorePreviousRules, makeHttps };

// One compiled rule. Empty masks mean "any".
struct ContentRule {
  std::string urlFilter;
  bool urlFilterIsCaseSensitive = false;
  unsigned resourceTypes = 0;  // ResourceType bits
  unsigned loadTypes = 0;      // LoadType bits
  ConditionKind condition = ConditionKind::none;
  std::vector<std::string> conditionValues;
  ActionType action = ActionType::block;
  std::string selector;  // for cssDisplayNone
};

// Safari's compiler of content-blocker JSON. A file either compiles whole or fails whole, with an
// error in kWKErrorDomain, code kWKErrorContentRuleListStoreCompileFailed and a message such as
// "Invalid url-filter object.".
//
//   auto compiled = safari::ContentRuleCompiler::compile(bytes);
//   if (compiled) ruleCount = compiled.value().size();
//   else show(compiled.error().localizedDescription);
//
class ContentRuleCompiler {
 public:
  static foundation::Result<std::vector<ContentRule>> compile(std::string_view json);

  // Whether Safari takes `urlFilter` as a "url-filter": a regular expression as a browser reads it,
  // kept to Safari's subset of ASCII characters, ".", sets, groups, "?", "*" and "+", "^" at the
  // start and "$" at the end (internal/UrlFilterSyntax.h says exactly what is taken).
  static bool isSupportedUrlFilter(std::string_view urlFilter);
};

}  // namespace safari
