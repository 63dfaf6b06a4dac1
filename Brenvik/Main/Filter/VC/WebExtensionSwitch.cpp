/*
 * Records a feature's state in three places of the given defaults: the rules dictionary, the
 * feature's own flag and the version number.
 */
#include "Brenvik/Main/Filter/VC/WebExtensionSwitch.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "Brenvik/Util/GroupDefaults.h"
#include "platform/foundation/UserDefaults.h"

namespace brenvik {

// The maximum is tested before adding, because signed overflow is undefined behaviour.
int64_t nextRulesVersion(int64_t version) { return version == std::numeric_limits<int64_t>::max() ? 1 : version + 1; }

void storeWebExtensionFeature(foundation::UserDefaults& defaults, WebExtensionFeature feature, bool isOn,
                              int64_t version) {
  const bool expand = feature == WebExtensionFeature::expandWebPage;
  std::optional<nlohmann::json> stored = defaults.dictionaryForKey(kGetRulesKey);
  nlohmann::json rules = stored ? std::move(*stored) : nlohmann::json::object();
  rules[expand ? kShowMoreStatusKey : kJumpAppStatusKey] = isOn;
  defaults.setObject(rules, kGetRulesKey);
  defaults.setBool(isOn, expand ? kExpandWebPageEnabledKey : kAntiJumpEnabledKey);
  // Counted from the caller's number, not the stored one: passing 4 twice stores 5 twice.
  defaults.setInteger(nextRulesVersion(version), kRulesVersionNumberKey);
}

}  // namespace brenvik
