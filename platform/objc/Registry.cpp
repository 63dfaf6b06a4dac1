#include "platform/objc/Registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/objc/SystemFramework.h"

namespace objc {
namespace {

struct Entry {
  const ClassRegistrar* owner;
  std::shared_ptr<const Class> objcClass;  // nullptr hides the name
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::vector<Entry>, std::less<>> entries;
};

// Made on first use, so registrars of any translation unit may use it during static
// initialisation; it outlives them all.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

std::shared_ptr<const Class> lookUpClass(std::string_view name) {
  std::shared_ptr<const Class> found;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto entries = r.entries.find(name);
    if (entries == r.entries.end() || entries->second.empty()) return nullptr;
    found = entries->second.back().objcClass;
  }
  if (found && !found->framework().empty() && !isSystemFrameworkLoaded(found->framework())) return nullptr;
  return found;
}

Value performClassMethod(std::string_view className, std::string_view selector, const Arguments& arguments) {
  std::shared_ptr<const Class> objcClass = lookUpClass(className);
  if (!objcClass) return {};
  return objcClass->perform(selector, arguments);
}

ClassRegistrar::ClassRegistrar(Class objcClass) : name_(objcClass.name()) {
  add(std::make_shared<const Class>(std::move(objcClass)));
}

ClassRegistrar ClassRegistrar::hiding(std::string name) { return ClassRegistrar(std::move(name)); }

ClassRegistrar::ClassRegistrar(std::string name) : name_(std::move(name)) { add(nullptr); }

void ClassRegistrar::add(std::shared_ptr<const Class> objcClass) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.entries[name_].push_back({this, std::move(objcClass)});
}

ClassRegistrar::~ClassRegistrar() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto entries = r.entries.find(name_);
  if (entries == r.entries.end()) return;
  std::erase_if(entries->second, [this](const Entry& entry) { return entry.owner == this; });
  if (entries->second.empty()) r.entries.erase(entries);
}

}  // namespace objc
