#include "platform/foundation/ExecutablePath.h"

#include <system_error>

namespace foundation {

std::filesystem::path executableDirectory() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : executable.parent_path();
}

std::filesystem::path besideExecutable(const std::filesystem::path& relative) {
  return (executableDirectory() / relative).lexically_normal();
}

}  // namespace foundation
