// The push library's class as the core and the app reach it by name, and its class-load hook,
// which announces the push log component.

#include "Notivo/Notivo.h"
#include "Notivo/OLPTools.h"
#include "OLCommon/OLLogBridge.h"
#include "platform/objc/LoadHook.h"
#include "platform/objc/Registry.h"

namespace notivo {
namespace {


const objc::LoadHook kNotivoLoad([] {
  olcommon::sdk_log_register_component(olcommon::kLogComponentPush, kPushLogPrefix, kPushSdkVersion);
});

const objc::ClassRegistrar kNotivoClass(
    objc::Class("Notivo")
        .classMethod("startWithAppkey:",
                     [](const objc::Arguments& arguments) -> objc::Value {
                       Notivo::startWithAppkey(arguments.empty() ? "" : arguments[0].text().value_or(""));
                       return {};
                     })
        .classMethod("setLogEnabled:",
                     [](const objc::Arguments& arguments) -> objc::Value {
                       Notivo::setLogEnabled(!arguments.empty() && arguments[0].boolean().value_or(false));
                       return {};
                     })
        .classMethod("registerDeviceToken:", [](const objc::Arguments& arguments) -> objc::Value {
          Notivo::registerDeviceToken(arguments.empty() ? std::nullopt : arguments[0].dataBytes());
          return {};
        }));

}  // namespace
}  // namespace notivo
