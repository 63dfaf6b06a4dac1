/*
 * Walks a fixed table of modules, looks each named class up in the registry, and records a letter
 * and, where one is known, a version for those found. The letters go to OLUtils and the versions
 * to the cache that is passed in.
 */
#include "OLCommon/internal/ModuleProbe.h"

#include <string>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/objc/Registry.h"

namespace olcommon::internal {
namespace {

// With neither a selector nor a fixed version, a module leaves its letter and no version.
struct Module {
  const char* letter;
  const char* className;        // nullptr: always there
  const char* versionSelector;  // a class method answering the module's version
  const char* fixedVersion;
};

// The order of the rows is the order of the letters, so moving a row changes the resulting flags.
constexpr Module kModules[] = {
    {"a", kAnalyticsClass, nullptr, "7.2.5"},
    {"v", kVisualTrackingClass, "libVersion", nullptr},
    {"s", kSocialSharingClass, nullptr, nullptr},
    {"p", kPushClass, nullptr, nullptr},
    {"e", kErrorCatchingClass, nullptr, nullptr},
    {"u", kTestingClass, nullptr, nullptr},
    {"z", kDeviceIdentifierClass, kDeviceIdentifierVersionSelector, nullptr},
    {"c", kCrashReportingClass, "getVersion", nullptr},
    {"n", kCommonHandlerClass, "getVersion", nullptr},
    {"m", kSmsClass, "getVersion", nullptr},
    {"g", kGameAnalyticsClass, nullptr, "7.2.5+G"},
    {"o", nullptr, nullptr, nullptr},
    {"i", nullptr, nullptr, nullptr},
    {"x", kABTestingClass, nullptr, nullptr},
};

}  // namespace

// aEnabled() answers true while analytics is switched off, so true leaves out both its letter and
// its version.
void probeOptionalModules(OLConfigureCache& cache) {
  for (const Module& module : kModules) {
    if (module.className && !objc::lookUpClass(module.className)) continue;
    // Analytics counts only while it is not switched off.
    if (module.className == kAnalyticsClass && cache.aEnabled()) continue;
    OLUtils::appendComponentFlag(module.letter);
    std::string version;
    if (module.fixedVersion) {
      version = module.fixedVersion;
    } else if (module.versionSelector) {
      version = OLUtils::performClass(module.className, module.versionSelector).text().value_or("");
    }
    // With "z" and an answer of "2.3.0" the entry is "z_ver" = "2.3.0". An empty or non-text
    // answer adds no entry.
    if (!version.empty()) cache.setModuleVersion(std::string(module.letter) + "_ver", version);
  }
}

}  // namespace olcommon::internal
