#pragma once

// brenvik-device run as a person runs it: the built bundle installed on a fresh device directory.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace device_tool_testing {
namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string output;  // standard output and standard error
};

// Each test's device lives in a directory of its own, made fresh: test runs that share a temporary
// directory (and may share process ids, in containers) never share or remove each other's devices.
class DeviceToolTest : public ::testing::Test {
 protected:
  // Arguments are fixed strings of the test; single-quoted for the shell.
  ToolRun tool(const std::string& arguments) { return finish(start(arguments)); }

  // Starts the tool without waiting for it; finish() collects it.
  FILE* start(const std::string& arguments) {
    return run("'" + foundation::besideExecutable(BRENVIK_DEVICE_TOOL).string() + "' --device '" + device_.string() + "' " + arguments);
  }
  static FILE* run(const std::string& command) { return popen((command + " 2>&1").c_str(), "r"); }
  static ToolRun finish(FILE* pipe) {
    ToolRun run{-1, ""};
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // The lines run in one launch.
  ToolRun runScript(const std::string& lines) { return withLinesFile(lines, "script"); }
  // The lines typed into one shell.
  ToolRun runShell(const std::string& lines) { return withLinesFile(lines, "shell <"); }

  foundation::testing::TemporaryDirectory temporary_;
  const fs::path device_ = temporary_ / "device";

 private:
  // The tool's `arguments` followed by a file that holds `lines`.
  ToolRun withLinesFile(const std::string& lines, const std::string& arguments) {
    const fs::path file = device_.string() + ".lines";
    std::ofstream(file) << lines;
    ToolRun run = tool(arguments + " '" + file.string() + "'");
    fs::remove(file);
    return run;
  }
};

// How often `part` stands in `text`.
inline size_t occurrences(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Where each of `parts` stands in `text`, each after the one before; npos from the first missing.
inline std::vector<size_t> placesInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<size_t> places;
  size_t from = 0;
  for (const std::string& part : parts) {
    from = from == std::string::npos ? from : text.find(part, from);
    places.push_back(from);
  }
  return places;
}

}  // namespace device_tool_testing
