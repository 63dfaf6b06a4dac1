#pragma once

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace foundation {
class Bundle;
}
namespace objc {
class Class;
}

// The library's log bridge. It prints nothing itself: each line goes to the optional log manager
// "OLCommonLogManager", found by name, which filters it by component and level and fills the
// format. Without that class every line is dropped. Message texts live in the tables "OLCommonLog"
// and "OLPushLog" of the resource bundle "OLCommonLog.bundle"; callers pass a message key:
//
//   olcommon::logKeyed(olcommon::kLogComponentCommon, olcommon::kLogFlagError, "common_deviceToken_error1", 31);
//
// A text from the bundle is never handed to printf: its placeholders are filled by the platform's
// own substitution ("%@" and "%d" in order; a placeholder without an argument stays as written).
// Every function may be called from any thread and never fails its caller.
namespace olcommon {

inline constexpr int kLogComponentCommon = 1;
inline constexpr int kLogComponentAnalytics = 2;
inline constexpr int kLogComponentPush = 3;

inline constexpr unsigned kLogFlagError = 1;
inline constexpr unsigned kLogFlagWarning = 2;
inline constexpr unsigned kLogFlagInfo = 4;
inline constexpr unsigned kLogFlagDebug = 8;
inline constexpr unsigned kLogFlagVerbose = 16;

inline constexpr std::int64_t kLogLevelAll = -1;
inline constexpr std::int64_t kLogLevelNone = 0;

inline constexpr const char* kLibraryVersion = "7.2.5";
inline constexpr const char* kCommonLogPrefix = "OstrelCommon";

// The log manager class, found by name and kept once found (a miss is looked up again next time).
std::shared_ptr<const objc::Class> sdk_log_manager_class();
// Once per process: notes whether the log manager is there.
void sdk_log_probe_manager();
// Whether the manager is there and lets the component write lines of that flag.
bool sdk_log_level_allows(int component, unsigned flag);
// Announces a component to the manager; false without one.
bool sdk_log_register_component(int component, std::string_view prefix, std::string_view version);
// kLogLevelAll or kLogLevelNone, or a mask of flags; false without a manager.
bool sdk_log_set_component_level(int component, std::int64_t level);
// Hands one line to the manager as it is: the format and its arguments (a JSON array).
void sdk_log_forward(int component, unsigned flag, std::string_view file, std::string_view function, int line,
                     std::string_view format, const nlohmann::json& arguments);
// The gated channel's switch; the class-load hooks switch it off.
void sdk_log_set_gate(bool on);
bool sdk_log_gate();
// The message bundle, looked up once among the main bundle's resources; the main bundle when it is
// missing; nothing while the process has no main bundle.
const foundation::Bundle* sdk_log_bundle();
// The text of a message key in the component's table ("OLPushLog" for push, else "OLCommonLog");
// the key itself when no bundle has it.
std::string sdk_log_text(int component, const std::string& key);

namespace internal {
// Whether a line of that component and flag would be written now.
bool logLineWanted(int component, unsigned flag);
bool debugLogWanted();
void writeDebugLog(std::string_view format, const nlohmann::json& arguments);

template <typename... Args>
nlohmann::json logArguments(const Args&... args) {
  nlohmann::json arguments = nlohmann::json::array();
  (arguments.push_back(nlohmann::json(args)), ...);
  return arguments;
}
}  // namespace internal

// The ordinary entry: forwards the line when the manager is there and allows it. Arguments are
// integers, floating-point numbers or texts; nothing is converted when the line is not wanted.
template <typename... Args>
void sdk_log_message(int component, unsigned flag, std::string_view file, std::string_view function, int line,
                     std::string_view format, const Args&... args) {
  if (!internal::logLineWanted(component, flag)) return;
  sdk_log_forward(component, flag, file, function, line, format, internal::logArguments(args...));
}

// The same, only while the gate is on.
template <typename... Args>
void sdk_log_message_gated(int component, unsigned flag, std::string_view file, std::string_view function,
                           int line, std::string_view format, const Args&... args) {
  if (sdk_log_gate()) sdk_log_message(component, flag, file, function, line, format, args...);
}

// While the library's log switch is on (OLConfigureCache logEnabled), writes "OLLOG: " and the
// filled format to the system log.
template <typename... Args>
void sdk_debug_log(std::string_view format, const Args&... args) {
  if (internal::debugLogWanted()) internal::writeDebugLog(format, internal::logArguments(args...));
}

// A message key with the place in the code that logs it.
struct LogKey {
  LogKey(const char* key, std::source_location where = std::source_location::current()) : key(key), where(where) {}
  std::string key;
  std::source_location where;
};

// One keyed line, as every caller writes it: the key's text is the format.
template <typename... Args>
void logKeyed(int component, unsigned flag, const LogKey& key, const Args&... args) {
  if (!internal::logLineWanted(component, flag)) return;
  sdk_log_forward(component, flag, key.where.file_name(), key.where.function_name(), static_cast<int>(key.where.line()),
                  sdk_log_text(component, key.key), internal::logArguments(args...));
}

// A line whose format is fixed in the code ("ERROR, no match event type:%d").
struct LogFormat {
  LogFormat(const char* format, std::source_location where = std::source_location::current())
      : format(format), where(where) {}
  const char* format;
  std::source_location where;
};

template <typename... Args>
void logLiteral(int component, unsigned flag, const LogFormat& format, const Args&... args) {
  sdk_log_message(component, flag, format.where.file_name(), format.where.function_name(),
                  static_cast<int>(format.where.line()), format.format, args...);
}

}  // namespace olcommon
