#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Nib.h"

namespace ui::internal {

// Registrations and waiting cells of a table or collection, by reuse identifier.
template <class Cell>
class ReuseQueue {
 public:
  using Factory = std::function<std::shared_ptr<Cell>()>;

  void registerFactory(const std::string& identifier, Factory factory) { factories_[identifier] = std::move(factory); }

  void registerNib(const std::shared_ptr<Nib>& nib, const std::string& identifier) {
    if (!nib) return;
    registerFactory(identifier, [nib, identifier]() -> std::shared_ptr<Cell> {
      auto views = nib->instantiate();
      auto cell = views.empty() ? nullptr : std::dynamic_pointer_cast<Cell>(views.front());
      if (!cell) throw std::logic_error("layout file \"" + nib->name() + "\" does not hold a cell");
      cell->setReuseIdentifier(identifier);
      return cell;
    });
  }

  // A waiting cell (after prepareForReuse) or a new one; none when the identifier is unknown.
  std::shared_ptr<Cell> dequeue(const std::string& identifier) {
    auto& waiting = pool_[identifier];
    if (!waiting.empty()) {
      auto cell = std::move(waiting.back());
      waiting.pop_back();
      cell->prepareForReuse();
      return cell;
    }
    auto it = factories_.find(identifier);
    return it == factories_.end() ? nullptr : it->second();
  }

  // Like dequeue, but an unknown identifier is a programming error.
  std::shared_ptr<Cell> dequeueRegistered(const std::string& identifier) {
    auto cell = dequeue(identifier);
    if (!cell) throw std::logic_error("no cell registered for reuse identifier \"" + identifier + "\"");
    return cell;
  }

  void enqueue(std::shared_ptr<Cell> cell) {
    if (cell) pool_[cell->reuseIdentifier()].push_back(std::move(cell));
  }

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<Cell>>> pool_;
};

}  // namespace ui::internal
