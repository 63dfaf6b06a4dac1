#pragma once

#include <string>

namespace olcommon {

// Optional modules loaded by class name.
class OLModuleManager {
 public:
  OLModuleManager() = delete;

  // Whether the module of that class is there and usable: its class method "loadModule" answers a
  // true number. The device-fingerprint module is usable when its class takes a token. False for
  // an empty name, a missing class or any other answer.
  static bool loadModuleClass(const std::string& name);
};

}  // namespace olcommon
