#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/simulator/CommandLine.h"

namespace simulator {

// Actions on a simulated device, one per line, as a person (or Safari) would take them: "tap
// 广告拦截", "safari enable all", "notify {...}". Each command lists its forms and what it does
// (actionsHelp); a word with spaces goes in double quotes (CommandLine.h). Blank lines and '#'
// comments do nothing. Each group of actions lives in a file of its own (ScreenCommands.cpp,
// SafariCommands.cpp, NotificationCommands.cpp, LocationCommands.cpp, ...), joined into one table
// in Commands.cpp.
//
// tap, toggle, type ... into and clear name a control by a text it shows or its identifier; when
// that names several, "in TEXT" keeps those in the card or row that also shows TEXT, and "number
// N" takes the Nth of those left, as the error that lists them counts (ui/Driver.h).

// Who reads the list of actions: a person at the device tool, or at the shell of a running app,
// which refuses the actions that need the app not to run.
enum class HelpFor { tool, shell };

// Every command's forms, one line each with what it does, in groups.
std::string actionsHelp(HelpFor reader);

// Throws CommandError when the line is not a well-formed command; runs nothing.
void checkCommand(std::string_view line);

// Runs one command on the current device and returns its output (empty for most). The caller lets
// the device settle afterwards. Throws CommandError.
std::string runCommand(std::string_view line);

// The command line for words given one by one (a shell's arguments): words are quoted where
// needed, and the JSON of a command that takes JSON is passed as it is.
std::string commandLine(const std::vector<std::string>& words);

// Whether the command concerns the running app (and so needs it launched).
bool needsApp(std::string_view line);

}  // namespace simulator
