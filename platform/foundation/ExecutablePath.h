#pragma once

#include <filesystem>

namespace foundation {

// The directory of the running executable; the current directory when the system cannot tell.
std::filesystem::path executableDirectory();

// `relative` taken from the running executable's directory. Build outputs find each other this
// way, so that no absolute path of the build is compiled in.
std::filesystem::path besideExecutable(const std::filesystem::path& relative);

}  // namespace foundation
