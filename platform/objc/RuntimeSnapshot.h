#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/objc/Class.h"

namespace objc {

// The object runtime as it stands: the classes registered for good (registerClass) and the
// instance methods of every registered class, with their implementations. restore() puts it back:
// a class registered for good since is gone, a method added since is removed, and an exchanged or
// replaced implementation returns. Registrations held by a ClassRegistrar are left to it. For a
// process that runs one piece of code after another against one runtime, as a test executable
// does; a call under way finishes with the implementation it found. Any thread.
class RuntimeSnapshot {
 public:
  static RuntimeSnapshot take();
  void restore() const;
  friend bool operator==(const RuntimeSnapshot&, const RuntimeSnapshot&) = default;

 private:
  struct MethodTable {
    std::shared_ptr<const Class> objcClass;
    std::vector<std::pair<std::shared_ptr<internal::MethodSlot>, IMP>> methods;
    friend bool operator==(const MethodTable&, const MethodTable&) = default;
  };

  std::vector<std::pair<std::string, std::shared_ptr<const Class>>> registeredForGood_;
  std::vector<MethodTable> tables_;
};

}  // namespace objc
