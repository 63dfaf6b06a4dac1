#include "platform/simulator/ActionLoop.h"

#include <iostream>

#include "platform/device/Device.h"
#include "platform/simulator/Commands.h"
#include "platform/simulator/LineReader.h"
#include "platform/simulator/Settle.h"
#include "platform/simulator/Timeline.h"
#include "platform/ui/Renderer.h"

namespace simulator {
namespace {

constexpr int kFailedStatus = 2;
constexpr const char* kPrompt = "brenvik> ";

bool isScreenCommand(std::string_view line) { return takeWord(line) == "screen"; }

int runShell(device::Device& device) {
  std::cout << ui::renderScreen(ui::HapticLines::leftOut) << std::flush;
  LineReader reader(kPrompt);
  while (std::optional<std::string> typed = reader.next()) {
    const std::string line(trimCommand(*typed));
    if (line.empty()) continue;
    if (line == "quit") break;
    try {
      std::cout << runAction(device, line, true) << std::flush;
    } catch (const CommandError& error) {
      std::cerr << line << ": " << error.what() << "\n";
    }
  }
  return 0;
}

}  // namespace

std::string runAction(device::Device& device, const std::string& line, bool withScreen) {
  const Timeline timeline(device);
  std::string shown = runCommand(line);
  settle(device);
  shown += timeline.textNamed(trimCommand(line));
  if (withScreen && needsApp(line) && !isScreenCommand(line)) shown += ui::renderScreen(ui::HapticLines::leftOut);
  return shown;
}

int runActions(device::Device& device, ActionSource source) {
  if (source == ActionSource::shell) return runShell(device);
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    try {
      std::cout << runAction(device, line, false) << std::flush;
    } catch (const CommandError& error) {
      const std::string where = source == ActionSource::script ? "line " + std::to_string(number) + ": " : "";
      std::cerr << "Brenvik: " << where << trimCommand(line) << ": " << error.what() << "\n";
      return kFailedStatus;
    }
  }
  return 0;
}

}  // namespace simulator
