/*
 * Cleans up at launch after writes or rebuilds that did not finish. removeInterruptedWrites
 * deletes leftover temporary files from four directories and runs at once, while
 * repairStaleRuleOutputs queues its work on the main queue, where it rebuilds each stale rule file
 * and asks Safari to load it. The first must run before anything writes to those directories, or
 * it could delete a file still being written.
 */
#include "Brenvik/LaunchRepair.h"

#include <filesystem>
#include <optional>
#include <string>

#include "Brenvik/Util/OutputStamp.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "platform/Hollin/Log.h"
#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Files.h"
#include "platform/safari/SFSiftwellManager.h"

namespace brenvik {
namespace fs = std::filesystem;

void removeInterruptedWrites() {
  const device::Device& device = device::Device::current();
  // Two of the paths are already optional or wrapped to match, so that one loop can skip a
  // directory that is not available.
  for (const std::optional<fs::path>& directory :
       {rulesDirectoryURL(), std::optional(hollin::Util::libraryPath()), std::optional(device.preferencesPath()),
        std::optional(device.suitePreferencesPath())}) {
    if (directory) foundation::removeTemporaryFiles(*directory);
  }
}

void repairStaleRuleOutputs() {
  dispatch::Queue::main()->async([] {
    std::optional<fs::path> directory = rulesDirectoryURL();
    // Without the rules directory there is nothing to compare or rebuild, so the repair ends
    // quietly.
    if (!directory) return;
    for (BlockExtenionType kind : kAllBlockerKinds) {
      if (!outputIsStale(*directory, kind)) continue;
      hollin::LLog("Rebuilding " + std::string(outputFileName(kind)) + ": merged from other switches");
      std::optional<RebuildError> failed = rebuildBlockerRules(kind);
      // The returned value is dropped: the outcome is already in `failed`, and taking the error
      // here keeps this silent repair from leaving one behind.
      takeRebuildError(kind);
      // A kind that failed is not reloaded, and the loop goes on to the next one.
      if (failed) continue;
      safari::SFSiftwellManager::reloadSiftwell(std::string(extensionBundleIdentifier(kind)),
                                               [](std::optional<foundation::Error>) {});
    }
  });
}

}  // namespace brenvik
