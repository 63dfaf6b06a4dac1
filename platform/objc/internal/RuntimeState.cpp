/*
 * Finds methods by walking from a class up its superclasses, with a small per-thread cache in
 * front of the walk for instance methods. A cache hit takes no lock; a miss takes the state's
 * mutex and stores what it finds, including that nothing was found. Functions ending in Locked
 * expect the caller to hold that mutex.
 */
#include "platform/objc/internal/RuntimeState.h"

#include <cstddef>

namespace objc::internal {
namespace {

// This thread's recent lookups, direct-mapped by class and selector. Plain data, so that it
// needs no per-thread set-up.
struct CallCacheEntry {
  std::uint64_t classSerial;
  // The pointers below own nothing. They may be used only while this equals the state's version,
  // so whatever changes methods or registrations must change the version too.
  std::uint64_t version;
  std::uint32_t selectorId;
  const MethodSlot* slot;
  const InstanceMethod* imp;
};
constexpr std::size_t kCallCacheBits = 7;
// Starts zeroed. Selector ids begin at 1, so an unused entry cannot match a lookup.
thread_local CallCacheEntry callCache[std::size_t{1} << kCallCacheBits];

CallCacheEntry& callCacheEntry(std::uint64_t classSerial, std::uint32_t selectorId) {
  const std::uint64_t mixed = (classSerial * 0x9E3779B97F4A7C15ull) ^ (selectorId * 0xC2B2AE3D27D4EB4Full);
  // Keeps the top 7 bits, an index from 0 to 127. Pairs that share an index overwrite each other,
  // which costs a new walk but not a wrong answer, as the full key is compared.
  return callCache[mixed >> (64 - kCallCacheBits)];
}

}  // namespace

RuntimeState& runtimeState() {
  static RuntimeState* const instance = new RuntimeState();
  return *instance;
}

FoundMethod findInstanceMethod(const Class& c, const Selector& selector) {
  RuntimeState& state = runtimeState();
  const std::uint64_t version = state.version.load(std::memory_order_acquire);
  const std::uint64_t serial = ClassTables::serial(c);
  CallCacheEntry& entry = callCacheEntry(serial, selector.id());
  if (entry.version == version && entry.classSerial == serial && entry.selectorId == selector.id()) {
    return {entry.slot, entry.imp};
  }
  std::lock_guard lock(state.mutex);
  const MethodSlot* slot = findInstanceMethodLocked(state, c, selector.name()).get();
  const FoundMethod found{slot, slot ? slot->imp.get() : nullptr};
  // The version is read again under the lock, because it may have moved since the first read and
  // the entry must carry the one that goes with this walk.
  entry = {serial, state.version.load(std::memory_order_relaxed), selector.id(), found.slot, found.imp};
  return found;
}

const std::shared_ptr<const Class>* registeredLocked(RuntimeState& state, std::string_view name) {
  auto found = state.names.find(name);
  // The last registration of a name counts.
  if (found == state.names.end() || found->second.empty() || !found->second.back().objcClass) return nullptr;
  return &found->second.back().objcClass;
}

const Class* superclassLocked(RuntimeState& state, const Class& c) {
  // A class that names itself as superclass is treated as a root.
  if (c.superclassName().empty() || c.superclassName() == c.name()) return nullptr;
  const std::shared_ptr<const Class>* found = registeredLocked(state, c.superclassName());
  return found ? found->get() : nullptr;
}

std::shared_ptr<MethodSlot> findInstanceMethodLocked(RuntimeState& state, const Class& c, std::string_view selector) {
  const Class* k = &c;
  // The depth limit ends the walk when superclasses form a loop. The nearest class wins, so a
  // subclass's method hides an inherited one.
  for (int depth = 0; k && depth < kMaxDepth; ++depth, k = superclassLocked(state, *k)) {
    const auto& methods = ClassTables::instanceMethods(*k);
    if (auto own = methods.find(selector); own != methods.end()) return own->second;
  }
  return nullptr;
}

std::shared_ptr<const ClassMethod> findClassMethodLocked(RuntimeState& state, const Class& c,
                                                         std::string_view selector) {
  const Class* k = &c;
  for (int depth = 0; k && depth < kMaxDepth; ++depth, k = superclassLocked(state, *k)) {
    const auto& methods = ClassTables::classMethods(*k);
    if (auto own = methods.find(selector); own != methods.end()) return own->second;
  }
  return nullptr;
}

}  // namespace objc::internal
