#pragma once

#include <filesystem>
#include <optional>

namespace brenvik {

// The launch's rule set-up. On iOS 15 and later, seeds the web extension's feature dictionary
// from the shipped "Rules100.json" (keeping the two entries the user switched, as their group
// flags record). When the application version is newer than the one last installed, or the last
// install did not complete, installs the shipped rule archive on a global queue and then records
// the version; the rule merge waits for that install.
void initRulesData();

// Unpacks the shipped "BlockRules.zip" into the app-group container and stores the rule count of
// every list file in the settings store. True when the archive was installed. Nothing happens
// without the archive or the container; a failed unpack is logged and leaves the rules directory
// as it was, and the counts are taken again.
bool unpackRuleArchive(const std::optional<std::filesystem::path>& container);

}  // namespace brenvik
