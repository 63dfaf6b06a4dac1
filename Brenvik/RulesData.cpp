/*
 * Prepares the rule data in two stages: a synchronous one that writes the feature dictionary to
 * the group defaults, and a queued one that unpacks the lists and counts their rules. On iOS 15
 * and later a missing "Rules100.json" stops both stages, while an unparsable one only clears the
 * dictionary. The version in the settings store links one launch to the next: it is compared
 * before an install is queued and written only after unpackRuleArchive returns true.
 */
#include "Brenvik/RulesData.h"

#include <array>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Brenvik/Util/ArchivePassword.h"
#include "Brenvik/Util/GroupDefaults.h"
#include "Brenvik/Util/JsonArrayScanner.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/MappedFile.h"
#include "Brenvik/Util/RuleArchive.h"
#include "Brenvik/Util/RuleInstallGate.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"
#include "platform/device/SystemVersion.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace fs = std::filesystem;
namespace {

// Entries of the feature dictionary that the user switches, with the group flag recording each.
constexpr std::array<std::pair<const char*, const char*>, 2> kUserSwitchedEntries = {{
    {kShowMoreStatusKey, kExpandWebPageEnabledKey},
    {kJumpAppStatusKey, kAntiJumpEnabledKey},
}};

// False when "Rules100.json" is missing or unreadable.
bool seedWebExtensionRules() {
  std::optional<fs::path> path = foundation::Bundle::main().pathForResource("Rules100", "json");
  if (!path) return false;
  std::optional<std::string> bytes = foundation::readFile(*path);
  if (!bytes) return false;
  foundation::Result<nlohmann::json> rules =
      foundation::JSONSerialization::JSONObjectWithData(*bytes, foundation::JSONReadingOptions::mutableContainers);
  std::shared_ptr<foundation::UserDefaults> group = foundation::UserDefaults::suite(kAppGroupIdentifier);
  // Without the group defaults there is nowhere to seed, but returning true still lets the archive
  // install go ahead.
  if (!group) return true;
  if (!rules.ok()) {
    // Dropping the key keeps an earlier launch's dictionary from outliving a shipped file that
    // does not parse.
    group->removeObjectForKey(kGetRulesKey);
    return true;
  }
  nlohmann::json seeded = std::move(rules).value();
  // Indexing by string throws on a JSON array or number, so only an object takes the overrides;
  // other values are stored as parsed.
  if (seeded.is_object()) {
    for (const auto& [entry, flag] : kUserSwitchedEntries) {
      // Presence is tested apart from the value: a flag stored as false overrides a shipped true,
      // while an absent flag leaves the shipped entry alone.
      if (group->objectForKey(flag)) seeded[entry] = group->boolForKey(flag);
    }
  }
  group->setObject(seeded, kGetRulesKey);
  return true;
}

std::optional<fs::path> shippedArchive() { return foundation::Bundle::main().pathForResource("BlockRules", "zip"); }

// An install of this version that did not complete: cut short, or its lists since gone.
bool installUnfinished(const std::optional<fs::path>& container) {
  std::optional<fs::path> archive = shippedArchive();
  return archive && container && ruleInstallUnfinished(*archive, *container);
}

// Keys use the path relative to `rules`, so "sub/nested.json" is counted under
// "sub/nested.json_count". A file that cannot be opened or scanned as an array is skipped, and a
// count stored for it earlier stays.
void storeRuleCounts(const fs::path& rules) {
  std::optional<std::vector<std::string>> subpaths = foundation::subpathsOfDirectory(rules);
  if (!subpaths) return;
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  for (const std::string& subpath : *subpaths) {
    std::optional<MappedFile> file = MappedFile::open(rules / subpath);
    if (!file) continue;
    std::optional<size_t> count = scanJsonArray(file->bytes());
    if (!count || !store) continue;
    store->setFloat(static_cast<float>(*count), ruleCountKey(subpath));
  }
}

}  // namespace

void initRulesData() {
  if (device::systemVersionAtLeast("15.0") && !seedWebExtensionRules()) return;

  const std::string appVersion = hollin::Util::appVersion();
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  const std::string previousVersion =
      store ? store->getStringForKey(kPreviousVersionKey).value_or("0.0") : "0.0";
  const bool isNewer = hollin::Util::compareVersions(appVersion, previousVersion);
  std::optional<fs::path> container = device::Device::current().appGroupContainerPath(kAppGroupIdentifier);
  if (!isNewer && !installUnfinished(container)) return;

  // Recorded only once the lists are in place: an install that failed or was cut short runs again
  // at the next launch.
  dispatch::Queue::global()->async([container, appVersion, install = beginRuleInstall()]() mutable {
    if (unpackRuleArchive(container)) {
      if (std::shared_ptr<mmkv::MMKV> store = UD::store()) store->setString(appVersion, kPreviousVersionKey);
    }
    // Reached after a failed unpack too, so a waiting merge is not held up by it.
    install.reset();
  });
}

bool unpackRuleArchive(const std::optional<fs::path>& container) {
  std::optional<fs::path> archive = shippedArchive();
  if (!archive || !container) return false;
  // The percentage is cut to a whole number and logged only when it changes: 0.251 and 0.258 both
  // give 25 and log once. Starting at -1 lets 0 be logged.
  std::optional<std::string> error = unzipRuleArchive(
      *archive, *container, ruleArchivePassword(), [loggedPercent = -1](double fraction) mutable {
        const int percent = static_cast<int>(fraction * 100);
        if (percent == loggedPercent) return;
        loggedPercent = percent;
        hollin::LLog("Unzip BlockRules progress: %" + std::to_string(percent));
      });
  if (error) {
    hollin::LLog("Unzip BlockRules occur error...");
    hollin::LLog(*error);
  }
  storeRuleCounts(*container / kRulesDirectoryName);
  return !error;
}

}  // namespace brenvik
