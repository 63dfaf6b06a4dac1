/*
 * Turns a stored domain list into a rule file and brings it to Safari. A save checks the store and
 * the directory, serialises the list, waits for running installs and writes the file; only then
 * are blockers rebuilt and reloaded. Each failure on the way leaves through failSave, which logs
 * the reason, shows the failure display and returns false. The scheduled form runs the same save
 * later and passes on its result.
 */
#include "Brenvik/Main/Filter/VC/CustomRules.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "Brenvik/Main/Filter/VC/BlockList.h"
#include "Brenvik/Main/Filter/VC/LinkHost.h"
#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/ReloadAllBlockers.h"
#include "Brenvik/Util/RuleInstallGate.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Log.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

constexpr double kSaveDelay = 0.1;

BlockList listOf(bool isWhite) { return isWhite ? BlockList::whitelist : BlockList::blacklist; }

bool failSave(const std::string& fileName, const std::string& reason) {
  hollin::LLog("Rules of " + fileName + " not saved: " + reason);
  showRebuildFailedDisplay();
  return false;
}

}  // namespace

void makeDomainRule(nlohmann::json& rules, std::string_view domain, bool isWhite) {
  // Lists stored before links were cut to their host name may hold whole links.
  rules.push_back({
      {"action", {{"type", traitsOf(listOf(isWhite)).ruleActionType}}},
      {"trigger", {{"url-filter", ".*"}, {"if-domain", {"*" + linkHostName(domain)}}}},
  });
}

foundation::Result<std::string> customRulesText(const std::vector<std::string>& domains, bool isWhite) {
  // Starting from an explicit array makes an empty list serialise to "[]"; a default json value
  // would give null.
  nlohmann::json rules = nlohmann::json::array();
  for (const std::string& domain : domains) makeDomainRule(rules, domain, isWhite);
  return foundation::JSONSerialization::dataWithJSONObject(rules, foundation::JSONWritingOptions::fragmentsAllowed);
}

bool saveCustomRules(bool isWhite, const std::string& fileName) {
  // storedDomains gives an empty list when it finds nothing, so the store is checked first;
  // otherwise a missing store could pass for a list without domains.
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  if (!store) return failSave(fileName, "the settings store is unavailable");
  std::optional<std::filesystem::path> directory = rulesDirectoryURL();
  if (!directory) return failSave(fileName, "the app-group container is unavailable");

  foundation::Result<std::string> text = customRulesText(storedDomains(listOf(isWhite)), isWhite);
  if (!text.ok()) return failSave(fileName, text.error().localizedDescription);
  // An archive install still running would otherwise put its empty list over this one.
  waitForRuleInstalls();
  if (!foundation::writeFileAtomically(*directory / fileName, text.value())) {
    return failSave(fileName, "the file cannot be written");
  }
  reloadBlockersOfList(isWhite);
  return true;
}

void scheduleCustomRulesSave(bool isWhite, std::function<void(bool saved)> saved) {
  const std::string fileName = ruleFileName(listOf(isWhite));
  dispatch::Queue::main()->asyncAfter(kSaveDelay, [isWhite, fileName, saved = std::move(saved)] {
    const bool written = saveCustomRules(isWhite, fileName);
    if (saved) saved(written);
  });
}

void reloadBlockersOfList(bool isWhite) {
  if (isWhite) {
    rebuildAndReloadAllBlockers();
  } else {
    // The rebuild has to come first, so that the reload offers Safari rules that already include
    // the new list.
    rebuildBlockerRules(BlockExtenionType::custom);
    reloadWithProgress(BlockExtenionType::custom);
  }
}

}  // namespace brenvik
