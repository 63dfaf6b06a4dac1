#include "platform/objc/Selector.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace objc {
namespace {

struct Names {
  std::mutex mutex;
  std::deque<std::string> names;  // never shrinks: selectors point into it
  std::unordered_map<std::string_view, std::uint32_t> ids;
};

// Never destroyed: selectors in static objects point into it.
Names& names() {
  static Names* const instance = new Names();
  return *instance;
}

}  // namespace

Selector::Selector(std::string_view name) {
  Names& n = names();
  std::lock_guard lock(n.mutex);
  if (auto found = n.ids.find(name); found != n.ids.end()) {
    id_ = found->second;
    name_ = &n.names[id_ - 1];
    return;
  }
  name_ = &n.names.emplace_back(name);
  id_ = static_cast<std::uint32_t>(n.names.size());
  n.ids.emplace(*name_, id_);
}

}  // namespace objc
