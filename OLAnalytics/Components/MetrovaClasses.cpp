// The analytics classes as the library's core reaches them, by name, and the class-load hook that
// announces the analytics log component.

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/Metrova.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/objc/LoadHook.h"
#include "platform/objc/Registry.h"

namespace olanalytics {
namespace {

// A missing or non-boolean argument counts as false, so "setLogEnabled:" called without one passes
// false on.
bool firstFlag(const objc::Arguments& arguments) { return !arguments.empty() && arguments[0].boolean().value_or(false); }

// A missing or non-text argument becomes the empty string, which is then what the session start
// receives as its key.
std::string firstText(const objc::Arguments& arguments) {
  return arguments.empty() ? std::string() : arguments[0].text().value_or("");
}

// This constant and the registrars below work by being constructed. Nothing refers to them by
// name, so leaving this object file out of a link would lose the registrations without a compile
// error.
const objc::LoadHook kMetrovaLoad([] {
  olcommon::sdk_log_register_component(olcommon::kLogComponentAnalytics, Metrova::kLogPrefix, olcommon::kLibraryVersion);
  olcommon::sdk_log_set_gate(false);
});

const objc::ClassRegistrar kMetrovaClass(objc::Class(olcommon::internal::kAnalyticsClass)
                                             .classMethod("setLogEnabled:", [](const objc::Arguments& arguments) {
                                               Metrova::setLogEnabled(firstFlag(arguments));
                                               return objc::Value();
                                             }));

const objc::ClassRegistrar kMetrovaSessionClass(objc::Class(olcommon::internal::kAnalyticsSessionClass)
                                                    .classMethod("startAnalyticsWithAppkey:",
                                                                 [](const objc::Arguments& arguments) {
                                                                   MetrovaSession::startAnalyticsWithAppkey(
                                                                       firstText(arguments));
                                                                   return objc::Value();
                                                                 }));

// The engine's shared instance as an object: the calls the dispatcher makes by name before
// activation (type 6).
class EngineObject : public objc::Object {
 public:
  // The class is passed in instead of looked up, because the instance methods live on the class
  // from engineInstanceClass, not on the registered one.
  EngineObject(std::shared_ptr<const objc::Class> objcClass, std::shared_ptr<MetrovaInternal> engine)
      : objc::Object(std::move(objcClass)), engine(std::move(engine)) {}
  // Shared ownership keeps the engine alive for as long as a caller holds the wrapper.
  const std::shared_ptr<MetrovaInternal> engine;
};

// The cast is unchecked, so self must be an EngineObject. That holds because the class carrying
// these methods is given only to the objects that "sharedInstance" makes.
MetrovaInternal& engineOf(objc::Object& self) { return *static_cast<EngineObject&>(self).engine; }

// The instance side of the engine class, built once on first use. It bears the same name as the
// class registered below, which has just the class method; a new instance method belongs here to
// be found on the wrapper.
const std::shared_ptr<const objc::Class>& engineInstanceClass() {
  static const std::shared_ptr<const objc::Class> instances = [] {
    auto objcClass = std::make_shared<objc::Class>(olcommon::internal::kAnalyticsEngineClass);
    objcClass
        // The session start before activation is made by the reporting side, not built yet.
        ->instanceMethod("doMakeSessionStartEnvelopeForZero:version:defcon:isProFile:",
                         [](objc::Object&, const objc::Arguments&) { return objc::Value(); })
        .instanceMethod("setupReportData:",
                        [](objc::Object& self, const objc::Arguments& arguments) -> objc::Value {
                          // A missing or non-integer budget is passed on as 0.
                          const std::int64_t budget = arguments.empty() ? 0 : arguments[0].integer().value_or(0);
                          return objc::Value(engineOf(self).setupReportData(budget));
                        })
        .instanceMethod("removeCacheData:", [](objc::Object& self, const objc::Arguments& arguments) {
          // Without an argument the engine gets a JSON null, so removeCacheData has to cope with
          // that as well as with a real list.
          engineOf(self).removeCacheData(arguments.empty() ? nlohmann::json() : arguments[0].plist());
          return objc::Value();
        });
    return objcClass;
  }();
  return instances;
}

const objc::ClassRegistrar kMetrovaInternalClass(
    objc::Class(olcommon::internal::kAnalyticsEngineClass)
        .classMethod("sharedInstance", [](const objc::Arguments&) -> objc::Value {
          // Each call makes a new wrapper around the shared engine. Two results are different
          // objects, so compare the engines and not the wrappers; state belongs in the engine, as
          // anything kept in a wrapper would be lost to the next caller.
          return std::shared_ptr<objc::Object>(
              std::make_shared<EngineObject>(engineInstanceClass(), MetrovaInternal::sharedInstance()));
        }));

}  // namespace
}  // namespace olanalytics
