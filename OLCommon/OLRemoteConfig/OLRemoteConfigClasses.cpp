// The remote configuration's classes by name, as the core's start reaches them.
#include <memory>
#include <optional>

#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

// An "OLRemoteConfigSettings" instance made by name.
class SettingsObject : public objc::Object {
 public:
  using objc::Object::Object;
  OLRemoteConfigSettings settings;
};

// Null when the value holds no object or one of another class. The pointer is borrowed: it is good
// only while the value's object lives.
SettingsObject* settingsOf(const objc::Value& value) { return dynamic_cast<SettingsObject*>(value.object().get()); }

// A missing first argument, or one that gives no boolean, counts as false, so "setupRemoteConfig:"
// called without arguments switches off.
bool flagAt(const objc::Arguments& arguments) {
  return !arguments.empty() && arguments[0].boolean().value_or(false);
}

const objc::ClassRegistrar kSettingsClass{
    objc::Class(internal::kRemoteConfigSettingsClass)
        .instances([](std::shared_ptr<const objc::Class> objcClass) -> std::shared_ptr<objc::Object> {
          return std::make_shared<SettingsObject>(std::move(objcClass));
        })
        .instanceMethod("setActivateAfterFetch:",
                        [](objc::Object& self, const objc::Arguments& arguments) -> objc::Value {
                          // The unchecked cast relies on the factory above, which makes nothing
                          // but SettingsObject; a change there must keep that true.
                          static_cast<SettingsObject&>(self).settings.setActivateAfterFetch(flagAt(arguments));
                          return {};
                        })
        .instanceMethod("activateAfterFetch", [](objc::Object& self, const objc::Arguments&) -> objc::Value {
          return static_cast<SettingsObject&>(self).settings.activateAfterFetch();
        })};

// Callers by name have no delegate of this library's kind: the instance is made without one.
const objc::ClassRegistrar kRemoteConfigClass{
    objc::Class(internal::kRemoteConfigClass)
        .classMethod("remoteConfigWithDelegate:withConfigSettings:",
                     [](const objc::Arguments& arguments) -> objc::Value {
                       std::optional<OLRemoteConfigSettings> settings;
                       if (arguments.size() > 1) {
                         // Copied, so a later "setActivateAfterFetch:" on the object does not
                         // reach the instance. An argument of another kind leaves the settings
                         // unset, and the constructor then takes the default ones.
                         if (SettingsObject* object = settingsOf(arguments[1])) settings = object->settings;
                       }
                       // The shared instance stays in the library's layer and the caller gets an
                       // empty value. If it already exists, these settings are ignored.
                       OLRemoteConfig::remoteConfigWithDelegate({}, settings);
                       return {};
                     })
        .classMethod("setupRemoteConfig:", [](const objc::Arguments& arguments) -> objc::Value {
          OLRemoteConfig::sharedSetupRemoteConfig(flagAt(arguments));
          return {};
        })};

}  // namespace
}  // namespace olcommon
