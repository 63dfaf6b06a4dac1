/*
 * Locates files relative to the running program through the /proc/self/exe link, falling back to
 * the working directory.
 */
#include "platform/foundation/ExecutablePath.h"

#include <system_error>

#include "platform/foundation/Log.h"

namespace foundation {

std::filesystem::path executableDirectory() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return executable.parent_path();
  logLine("cannot find the executable (" + error.message() + "); looking beside the working directory");
  return std::filesystem::current_path();
}

std::filesystem::path besideExecutable(const std::filesystem::path& relative) {
  // Resolves ".." by text alone: "/out/bin" with "../lib/x" gives "/out/lib/x".
  return (executableDirectory() / relative).lexically_normal();
}

}  // namespace foundation
