#pragma once

#include <string>

namespace brenvik_device {

// What the tool prints after a usage error: its synopsis and where to read more.
std::string usage();

// What --help prints: the synopsis, the tool's own commands, every device action and the options.
std::string help();

}  // namespace brenvik_device
