// OLCommonLogManager, the outside log manager that the client library finds by name. Components
// register with a prefix and start allowing errors and warnings; a level is a mask of the flags
// 1 error, 2 warning, 4 info, 8 debug and 16 verbose (-1 all, 0 none). An allowed line goes to
// standard error as "PREFIX LEVEL TEXT", the text filled from the format and its arguments.

#include "platform/OLCommonLog/OLCommonLogManager.h"

#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/objc/Registry.h"

namespace olcommonlog {
namespace {

constexpr std::int64_t kErrorsAndWarnings = 1 | 2;

struct Components {
  std::mutex mutex;
  std::map<std::int64_t, Component> byNumber;
};

Components& components() {
  static Components instance;
  return instance;
}

const char* levelName(std::int64_t flag) {
  if (flag & 1) return "error";
  if (flag & 2) return "warning";
  if (flag & 4) return "info";
  if (flag & 8) return "debug";
  return "verbose";
}

// The component's prefix when it allows `flag`.
std::optional<std::string> allowingPrefix(std::int64_t component, std::int64_t flag) {
  Components& c = components();
  std::lock_guard lock(c.mutex);
  auto found = c.byNumber.find(component);
  if (found == c.byNumber.end() || (found->second.level & flag) == 0) return std::nullopt;
  return found->second.prefix;
}

foundation::FormatArgument formatArgument(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer() || value.is_boolean()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
    return std::string(buffer, end);
  }
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

objc::Value registerComponent(const objc::Arguments& a) {
  if (a.size() != 3 || !a[0].integer() || !a[1].text()) return false;
  Components& c = components();
  std::lock_guard lock(c.mutex);
  c.byNumber[*a[0].integer()] = Component{*a[1].text(), a[2].text().value_or(""), kErrorsAndWarnings};
  return true;
}

objc::Value setLevel(const objc::Arguments& a) {
  if (a.size() != 2 || !a[0].integer() || !a[1].integer()) return false;
  Components& c = components();
  std::lock_guard lock(c.mutex);
  auto found = c.byNumber.find(*a[0].integer());
  if (found == c.byNumber.end()) return false;
  found->second.level = *a[1].integer();
  return true;
}

objc::Value checkLevel(const objc::Arguments& a) {
  if (a.size() != 2 || !a[0].integer() || !a[1].integer()) return false;
  return allowingPrefix(*a[0].integer(), *a[1].integer()).has_value();
}

// Arguments: asynchronous, flag, context, file, function, line, tag, format, format arguments,
// component.
objc::Value writeLine(const objc::Arguments& a) {
  if (a.size() != 10 || !a[1].integer() || !a[7].text() || !a[9].integer()) return {};
  const std::int64_t flag = *a[1].integer();
  std::optional<std::string> prefix = allowingPrefix(*a[9].integer(), flag);
  if (!prefix) return {};
  std::vector<foundation::FormatArgument> arguments;
  if (a[8].plist().is_array()) {
    for (const nlohmann::json& value : a[8].plist()) arguments.push_back(formatArgument(value));
  }
  foundation::logLine(*prefix + " " + levelName(flag) + " " + foundation::format(*a[7].text(), arguments));
  return {};
}

const objc::ClassRegistrar kLogManager(
    objc::Class("OLCommonLogManager")
        .classMethod("registerOLCommonComponent:withPrefixName:withComponentVersion:", registerComponent)
        .classMethod("setOLCommonComponent:withLogLevel:", setLevel)
        .classMethod("checkValidCommonLogLevel:withLogFlag:", checkLevel)
        .classMethod("log:flag:context:file:function:line:tag:format:args:component:", writeLine));

}  // namespace

ComponentsSnapshot ComponentsSnapshot::take() {
  Components& c = components();
  std::lock_guard lock(c.mutex);
  ComponentsSnapshot snapshot;
  snapshot.byNumber_ = c.byNumber;
  return snapshot;
}

void ComponentsSnapshot::restore() const {
  Components& c = components();
  std::lock_guard lock(c.mutex);
  c.byNumber = byNumber_;
}

}  // namespace olcommonlog
