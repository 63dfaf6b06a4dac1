// Calls to optional classes by name, and the module flags.

#include <exception>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/objc/Registry.h"
#include "platform/objc/SystemFramework.h"

namespace olcommon {
namespace {

// It ends in a slash because loadSysFramework appends the name to it unchanged.
constexpr std::string_view kSystemFrameworks = "/System/Library/Frameworks/";

// What a call by name answers; nil, logged, when it throws.
template <typename Call>
objc::Value callCatching(std::string_view selector, Call&& call) {
  // Catches only what derives from std::exception; anything else thrown passes on to the caller. A
  // failed call and a call that answered nil look alike to the caller, and the log line alone
  // tells them apart.
  try {
    return call();
  } catch (const std::exception& error) {
    logLiteral(kLogComponentCommon, kLogFlagError, "A call of %@ by name failed: %@", std::string(selector),
               std::string(error.what()));
    return {};
  }
}

}  // namespace

objc::Value OLUtils::performClass(std::string_view className, std::string_view selector, const objc::Value& object) {
  std::shared_ptr<const objc::Class> target = objc::lookUpClass(className);
  if (!target || !target->respondsToSelector(selector)) return {};
  objc::Arguments arguments;
  // A nil object means no argument at all, so a selector called this way cannot be handed an
  // explicit nil.
  if (!object.isNil()) arguments.push_back(object);
  return callCatching(selector, [&] { return target->perform(selector, arguments); });
}

objc::Value OLUtils::reflectClass(std::string_view className, std::string_view selector, const objc::Arguments& params,
                                  std::size_t paramsCount) {
  std::shared_ptr<const objc::Class> target = objc::lookUpClass(className);
  if (!target || !target->respondsToSelector(selector)) return {};
  // Copies the shorter of the two lengths: one param with a count of 3 passes one argument, three
  // params with a count of 1 pass only the first.
  objc::Arguments arguments(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(std::min(paramsCount, params.size())));
  return callCatching(selector, [&] { return target->perform(selector, arguments); });
}

bool OLUtils::loadSysFramework(std::string_view name) {
  // An empty name would leave the bare directory as the path to load.
  if (name.empty()) return false;
  return objc::loadSystemFramework(std::string(kSystemFrameworks) + std::string(name));
}

objc::Value OLUtils::reflectObject(const std::shared_ptr<objc::Object>& object, std::string_view selector,
                                   const objc::Arguments& arguments) {
  if (!object || !object->respondsToSelector(selector)) return {};
  for (const objc::Value& argument : arguments) {
    // A single nil argument cancels the call before anything runs. invoke differs here: it passes
    // its arguments on without this test.
    if (argument.isNil()) return {};
  }
  return callCatching(selector, [&] { return object->perform(selector, arguments); });
}

void OLUtils::invoke(const ReflectionTarget& target, std::string_view selector, const objc::Arguments& arguments,
                     objc::Value* returnValue) {
  objc::Value answer;
  // The target holds either a class or an object. A null pointer in either, or a selector it does
  // not respond to, leaves the answer nil.
  if (const auto* objcClass = std::get_if<std::shared_ptr<const objc::Class>>(&target)) {
    if (*objcClass && (*objcClass)->respondsToSelector(selector)) {
      answer = callCatching(selector, [&] { return (*objcClass)->perform(selector, arguments); });
    }
  } else if (const auto& object = std::get<std::shared_ptr<objc::Object>>(target);
             object && object->respondsToSelector(selector)) {
    answer = callCatching(selector, [&] { return object->perform(selector, arguments); });
  }
  // Written even when no call was made or the call threw, so an earlier value of the caller's does
  // not survive. A null returnValue discards the answer.
  if (returnValue) *returnValue = std::move(answer);
}

void OLUtils::appendComponentFlag(std::string_view flag) {
  if (flag.empty()) return;
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  std::lock_guard lock(caches.flagsMutex);
  // Flags are joined without a separator and without a check for repeats: "a", "b" and "a" read
  // back as "aba".
  caches.componentFlags += flag;
}

std::string OLUtils::componentFlags() {
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  // The copy to return is made while the lock is held, so an append on another thread cannot
  // change the text midway.
  std::lock_guard lock(caches.flagsMutex);
  return caches.componentFlags;
}

}  // namespace olcommon
