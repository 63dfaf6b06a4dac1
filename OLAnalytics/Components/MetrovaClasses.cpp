// The analytics class as the rest of the library reaches it, by name, and its class-load hook,
// which announces the analytics log component.

#include "OLCommon/OLLogBridge.h"
#include "platform/objc/LoadHook.h"
#include "platform/objc/Registry.h"

namespace olanalytics {
namespace {

constexpr const char* kAnalyticsLogPrefix = "OstrelAnalytics";

void registerLogComponent() {
  olcommon::sdk_log_register_component(olcommon::kLogComponentAnalytics, kAnalyticsLogPrefix,
                                       olcommon::kLibraryVersion);
}

// setLogEnabled: all levels when on, none when off.
objc::Value setLogEnabled(const objc::Arguments& arguments) {
  const bool enabled = !arguments.empty() && arguments[0].boolean().value_or(false);
  registerLogComponent();
  olcommon::sdk_log_set_component_level(olcommon::kLogComponentAnalytics,
                                        enabled ? olcommon::kLogLevelAll : olcommon::kLogLevelNone);
  return {};
}

const objc::LoadHook kMetrovaLoad([] {
  registerLogComponent();
  olcommon::sdk_log_set_gate(false);
});

const objc::ClassRegistrar kMetrova(objc::Class("Metrova").classMethod("setLogEnabled:", setLogEnabled));

}  // namespace
}  // namespace olanalytics
