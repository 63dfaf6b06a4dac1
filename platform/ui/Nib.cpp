/*
 * Keeps a process-wide table of named layouts and builds views from them: a loader is registered
 * under a name, looked up, and run by instantiate, which then wakes the new views. A mutex guards
 * the table, but instantiate does not take it, so a loader can look up other nibs.
 */
#include "platform/ui/Nib.h"

#include <map>
#include <mutex>

#include "platform/ui/View.h"

namespace ui {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Nib>> nibs;
};

Registry& registry() {
  static Registry r;
  return r;
}

void awake(View& view) {
  // Children wake before their parent; looping over a copy keeps the iteration valid if
  // awakeFromNib changes the subviews.
  for (const auto& child : std::vector<std::shared_ptr<View>>(view.subviews())) awake(*child);
  view.awakeFromNib();
}

}  // namespace

void Nib::registerLayout(std::string name, Loader loader) {
  auto nib = std::make_shared<Nib>(name, std::move(loader));
  std::lock_guard lock(registry().mutex);
  // Registering a name again replaces its entry; nibs already handed out live on through their
  // shared pointers.
  registry().nibs[std::move(name)] = std::move(nib);
}

std::shared_ptr<Nib> Nib::named(const std::string& name) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().nibs.find(name);
  return it == registry().nibs.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<View>> Nib::instantiate(ViewController* owner) const {
  std::vector<std::shared_ptr<View>> views = loader_(owner);
  for (const auto& view : views) {
    if (view) awake(*view);
  }
  return views;
}

}  // namespace ui
