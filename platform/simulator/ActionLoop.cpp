#include "platform/simulator/ActionLoop.h"

#include <iostream>
#include <optional>
#include <string>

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

std::string screen() { return ui::renderScreen(ui::HapticLines::leftOut); }

// The failure of an action, named; on a terminal the person has the line before their eyes, so it
// is named alone, and elsewhere with the program and, when `number`, its line.
std::string failure(bool onTerminal, std::optional<int> number, std::string_view line, const CommandError& error) {
  return (onTerminal ? "" : "Brenvik: ") + (number ? "line " + std::to_string(*number) + ": " : std::string()) +
         std::string(trimCommand(line)) + ": " + error.what() + "\n";
}

std::string shellHelp() {
  return "One action a line; a text with spaces goes in double quotes (type \"hello world\", with \\\" and \\\\\n"
         "inside), and a line that starts with # does nothing.\n" +
         actionsHelp(HelpFor::shell) +
         "  help                                this list\n"
         "  quit                                leaves the app as a person does and ends the shell\n";
}

// The shell: on a terminal a person reads the prompt and the line they typed above each screen;
// from a pipe each screen is headed with its action, and a failure names its line.
int runShell(device::Device& device, const Timeline& launch) {
  LineReader reader(kPrompt);
  const bool onTerminal = reader.showsPrompt();
  const Heading heading = onTerminal ? Heading::whenSomethingAppeared : Heading::always;
  std::cout << launch.textNamed("launch", heading) << screen() << std::flush;
  int status = 0;
  int number = 0;
  while (std::optional<std::string> typed = reader.next()) {
    ++number;
    const std::string line(trimCommand(*typed));
    if (line.empty()) continue;
    if (line == "quit") break;
    if (line == "help") {
      std::cout << (heading == Heading::always ? "> help\n" : "") << shellHelp() << std::flush;
      continue;
    }
    try {
      std::cout << runAction(device, line, true, heading) << std::flush;
    } catch (const CommandError& error) {
      std::cerr << failure(onTerminal, onTerminal ? std::nullopt : std::optional(number), line, error);
      status = kFailedStatus;
    }
  }
  return status;
}

}  // namespace

std::string runAction(device::Device& device, const std::string& line, bool withScreen, Heading heading) {
  const Timeline timeline(device);
  std::string shown = runCommand(line);
  settle(device);
  const std::string action(trimCommand(line));
  shown = heading == Heading::always ? "> " + action + "\n" + shown + timeline.text() : shown + timeline.textNamed(action);
  if (withScreen && needsApp(line) && !isScreenCommand(line)) shown += screen();
  return shown;
}

int runActions(device::Device& device, ActionSource source, const Timeline& launch) {
  if (source == ActionSource::shell) return runShell(device, launch);
  std::cout << launch.textNamed("launch") << std::flush;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    try {
      std::cout << runAction(device, line, false) << std::flush;
    } catch (const CommandError& error) {
      std::cerr << failure(false, source == ActionSource::script ? std::optional(number) : std::nullopt, line, error);
      return kFailedStatus;
    }
  }
  return 0;
}

}  // namespace simulator
