#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace olcommonlog {

// A component registered with the log manager: its prefix, version and level (a mask of the
// flags 1 error, 2 warning, 4 info, 8 debug and 16 verbose).
struct Component {
  std::string prefix;
  std::string version;
  std::int64_t level = 0;
  friend bool operator==(const Component&, const Component&) = default;
};

// The log manager's components and levels as they stand; restore() puts them back. The manager
// is process-wide: this is for a process that runs one piece of code after another, as a test
// executable does. Any thread.
class ComponentsSnapshot {
 public:
  static ComponentsSnapshot take();
  void restore() const;
  friend bool operator==(const ComponentsSnapshot&, const ComponentsSnapshot&) = default;

 private:
  std::map<std::int64_t, Component> byNumber_;
};

}  // namespace olcommonlog
