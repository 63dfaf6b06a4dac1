/*
 * Records the runtime's permanent registrations and method tables under its mutex, and writes them
 * back on request. Implementations are stored beside their slots, since a slot is shared and its
 * implementation may change after the snapshot. Restoring first drops newer permanent
 * registrations, then rebuilds each recorded table, and calls state.changed() last.
 */
#include "platform/objc/RuntimeSnapshot.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/objc/internal/RuntimeState.h"

namespace objc {

RuntimeSnapshot RuntimeSnapshot::take() {
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  RuntimeSnapshot snapshot;
  for (const auto& [name, registrations] : state.names) {
    for (const internal::Registration& registration : registrations) {
      // A hiding has no class and therefore no methods to record.
      if (!registration.objcClass) continue;
      if (!registration.owner) snapshot.registeredForGood_.emplace_back(name, registration.objcClass);
      MethodTable& table = snapshot.tables_.emplace_back(MethodTable{registration.objcClass, {}});
      for (const auto& [selector, slot] : internal::ClassTables::instanceMethods(*registration.objcClass)) {
        table.methods.emplace_back(slot, slot->imp);
      }
    }
  }
  return snapshot;
}

void RuntimeSnapshot::restore() const {
  internal::RuntimeState& state = internal::runtimeState();
  std::lock_guard lock(state.mutex);
  for (auto& [name, registrations] : state.names) {
    std::erase_if(registrations, [&, &name = name](const internal::Registration& registration) {
      // A registrar's entry has an owner and stays; an ownerless one goes unless the snapshot
      // lists the same name with the same class.
      return !registration.owner &&
             std::find(registeredForGood_.begin(), registeredForGood_.end(),
                       std::pair(name, registration.objcClass)) == registeredForGood_.end();
    });
  }
  std::erase_if(state.names, [](const auto& entry) { return entry.second.empty(); });
  for (const MethodTable& table : tables_) {
    auto& methods = internal::ClassTables::instanceMethods(*table.objcClass);
    // Drops methods added since. The recorded slots survive the clearing because the snapshot
    // shares them.
    methods.clear();
    for (const auto& [slot, imp] : table.methods) {
      // After an exchange of A and B, the first slot holds B and gets A back, and the second gets
      // B back. Untouched slots are skipped, so nothing is kept for them.
      if (slot->imp != imp) {
        // The implementation it leaves may still be running: the runtime keeps it.
        state.kept.push_back(std::exchange(slot->imp, imp));
      }
      methods.emplace(slot->selector, slot);
    }
  }
  state.changed();
}

}  // namespace objc
