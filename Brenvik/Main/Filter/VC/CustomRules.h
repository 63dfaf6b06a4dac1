#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace brenvik {

// Appends the rule of one domain of a user list to `rules`: the list's action ("ignore-previous-rules"
// for the allow list, "block" for the block list) for every URL of the domain and its subdomains.
//
//   {"action":{"type":"block"},"trigger":{"if-domain":["*example.com"],"url-filter":".*"}}
void makeDomainRule(nlohmann::json& rules, std::string_view domain, bool isWhite);

// The rule file of a list of domains: a compact JSON array with one rule per domain, in order;
// "[]" for none. An error for a domain that is not valid UTF-8.
foundation::Result<std::string> customRulesText(const std::vector<std::string>& domains, bool isWhite);

// Rewrites the list's rule file `fileName` in the rules directory from the stored list, atomically,
// then rebuilds and reloads what the list feeds (reloadBlockersOfList); true when the file was
// written. When the settings store or the app-group container is unavailable, or the file cannot be
// written, no file changes, nothing is rebuilt and the failure display shows. Main thread.
bool saveCustomRules(bool isWhite, const std::string& fileName);

// saveCustomRules for the list 0.1 s from now, on the main queue, then `saved` with its outcome.
// Each call schedules a save of its own, which writes the list as it is stored when the save runs.
void scheduleCustomRulesSave(bool isWhite, std::function<void(bool saved)> saved = nullptr);

// Rebuilds and reloads the blockers a user list feeds: every blocker for the allow list (its rules
// end each of them), the custom blocker for the block list.
void reloadBlockersOfList(bool isWhite);

}  // namespace brenvik
