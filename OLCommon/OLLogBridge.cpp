/*
 * Passes log lines and settings to a manager class that is looked up by name and called through
 * selectors, so the library does not link against it. While a LibraryContext exists, its
 * LogBridgeState caches the class, the one-time presence probe and the message bundle; without
 * one, each call looks things up afresh. Calls to the manager go through callManager(), which
 * turns a missing class, a missing method or a standard exception into a plain NO. Debug lines
 * take another path and go straight to the system log.
 */
#include "OLCommon/OLLogBridge.h"

#include <atomic>
#include <exception>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/internal/LogBridgeState.h"
#include "OLCommon/internal/MainBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

constexpr const char* kManagerClassName = "OLCommonLogManager";
constexpr const char* kRegisterSelector = "registerOLCommonComponent:withPrefixName:withComponentVersion:";
constexpr const char* kSetLevelSelector = "setOLCommonComponent:withLogLevel:";
constexpr const char* kCheckLevelSelector = "checkValidCommonLogLevel:withLogFlag:";
constexpr const char* kLogSelector = "log:flag:context:file:function:line:tag:format:args:component:";

// Shared by the whole process and atomic, so it can be switched and read from different threads
// without a lock.
std::atomic<bool> gateOn{true};

// Calls a class method of the manager; NO when it is missing, lacks the method or throws (which
// goes to the system log: the manager cannot tell of its own failure).
objc::Value callManager(const char* selector, const objc::Arguments& arguments) {
  std::shared_ptr<const objc::Class> manager = sdk_log_manager_class();
  if (!manager || !manager->respondsToSelector(selector)) return false;
  try {
    return manager->perform(selector, arguments);
  } catch (const std::exception& error) {
    // Without a library context there is no system log to write to, and the failure is just
    // answered with NO.
    if (std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny()) {
      library->writeSystemLog(std::string(kManagerClassName) + " " + selector + " failed: " + error.what());
    }
    return false;
  }
}

// An answer that cannot be read as a boolean counts as NO.
bool answeredYes(const objc::Value& answer) { return answer.boolean().value_or(false); }

}  // namespace

namespace internal {

std::shared_ptr<const objc::Class> LogBridgeState::managerClass() {
  std::lock_guard lock(mutex_);
  // Only a hit is kept: a manager registered later is still found by the next call.
  if (!manager_) manager_ = objc::lookUpClass(kManagerClassName);
  return manager_;
}

bool LogBridgeState::managerPresent() {
  // Unlike managerClass(), this answer is fixed by the first call, even when it is a miss.
  std::call_once(probe_, [this] { present_ = managerClass() != nullptr; });
  return present_;
}

const foundation::Bundle* LogBridgeState::bundle() {
  const foundation::Bundle* main = internal::mainBundleIfAny();
  // Returning before the flag is set means that a call made without a main bundle does not use up
  // the single lookup.
  if (!main) return nullptr;
  std::lock_guard lock(mutex_);
  if (!bundleLookedUp_) {
    // Set before the search, so a missing resource bundle is not searched for again and the main
    // bundle serves from then on.
    bundleLookedUp_ = true;
    if (auto path = main->pathForResource("OLCommonLog", "bundle")) bundle_ = foundation::Bundle::bundleWithPath(*path);
  }
  return bundle_ ? bundle_.get() : main;
}

bool logLineWanted(int component, unsigned flag) {
  std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny();
  const bool present = library ? library->logBridge().managerPresent() : objc::lookUpClass(kManagerClassName) != nullptr;
  // The level is asked only when the manager is present, which spares the call otherwise.
  return present && sdk_log_level_allows(component, flag);
}

bool debugLogWanted() {
  std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny();
  return library && library->configureCache().logEnabled();
}

void writeDebugLog(std::string_view format, const nlohmann::json& arguments) {
  std::vector<foundation::FormatArgument> filled;
  for (const nlohmann::json& argument : arguments) {
    if (argument.is_string()) {
      filled.emplace_back(argument.get<std::string>());
    } else if (argument.is_number_integer()) {
      filled.emplace_back(argument.get<std::int64_t>());
    } else {
      // Other values are written as JSON text, so 1.5 fills a placeholder as "1.5" and true as
      // "true".
      filled.emplace_back(argument.dump());
    }
  }
  if (std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny()) {
    library->writeSystemLog("OLLOG: " + foundation::format(format, filled));
  }
}

}  // namespace internal

std::shared_ptr<const objc::Class> sdk_log_manager_class() {
  if (std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny()) return library->logBridge().managerClass();
  return objc::lookUpClass(kManagerClassName);
}

void sdk_log_probe_manager() {
  // The answer is dropped on purpose: the call matters because it fixes the presence result early.
  if (std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny()) library->logBridge().managerPresent();
}

bool sdk_log_level_allows(int component, unsigned flag) {
  return answeredYes(callManager(kCheckLevelSelector, {component, flag}));
}

bool sdk_log_register_component(int component, std::string_view prefix, std::string_view version) {
  return answeredYes(callManager(kRegisterSelector, {component, prefix, version}));
}

bool sdk_log_set_component_level(int component, std::int64_t level) {
  return answeredYes(callManager(kSetLevelSelector, {component, level}));
}

void sdk_log_forward(int component, unsigned flag, std::string_view file, std::string_view function, int line,
                     std::string_view format, const nlohmann::json& arguments) {
  // The ten values follow the order of the ten selector parts: true goes with "log:", 0 with
  // "context:" and nullptr with "tag:". The answer is ignored.
  callManager(kLogSelector, {true, flag, 0, file, function, line, nullptr, format, arguments, component});
}

void sdk_log_set_gate(bool on) { gateOn = on; }

bool sdk_log_gate() { return gateOn; }

const foundation::Bundle* sdk_log_bundle() {
  if (std::shared_ptr<LibraryContext> library = LibraryContext::currentIfAny()) return library->logBridge().bundle();
  return internal::mainBundleIfAny();
}

std::string sdk_log_text(int component, const std::string& key) {
  const foundation::Bundle* bundle = sdk_log_bundle();
  // With no bundle at all, the key itself serves as the text.
  if (!bundle) return key;
  return bundle->localizedString(key, component == kLogComponentPush ? "OLPushLog" : "OLCommonLog");
}

}  // namespace olcommon
