#pragma once

#include <string_view>

namespace objc {

// Loads a system framework by its path, as code loads one at run time:
//
//   objc::loadSystemFramework("/System/Library/Frameworks/AdSupport.framework");
//
// True when the current device has that framework (device::Description::systemFrameworks); its
// classes (Class::inFramework) are then found by name for as long as that device object lives.
// False for any other path, or without a current device. Any thread.
bool loadSystemFramework(std::string_view path);

// Whether the current device has loaded the framework of that name ("AdSupport.framework").
bool isSystemFrameworkLoaded(std::string_view framework);

}  // namespace objc
