#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/simulator/CommandLine.h"

namespace simulator::internal {

using Words = std::vector<std::string>;

// One form of a command as help lists it: its words ("wait SECONDS") and what it does, in a line.
struct Usage {
  std::string form;
  std::string does;
};

// One device action, named by one word ("tap") or two ("preset set"), with the forms help lists.
// A command with `takesJSON` takes `arguments` words and then the rest of its line as JSON (with
// `onlyObjects`, a JSON object), after any of its `options`, each an option word and its value
// ("--id ID"), which reach `run` and `check` first among the words; one with `anyArguments` checks
// its own word count in `check`; any other takes exactly `arguments` words. One `withoutApp` is
// refused while the app runs (in a shell or script) and left out of the shell's help.
struct Command {
  std::vector<Usage> usage;
  size_t arguments = 0;
  bool anyArguments = false;
  bool takesJSON = false;
  bool onlyObjects = false;
  bool needsApp = false;
  bool withoutApp = false;
  std::vector<std::string> options = {};
  std::function<void(const Words&)> check = [](const Words&) {};
  std::function<std::string(const Words&, const nlohmann::json&)> run;
};

// Commands by name, in the order help lists them.
using CommandGroup = std::vector<std::pair<std::string, Command>>;

// Each group lives in a file of its own; Commands.cpp joins them.
CommandGroup screenCommands();
CommandGroup safariCommands();
CommandGroup networkCommands();
CommandGroup presetCommands();
CommandGroup defaultsCommands();
CommandGroup deviceDataCommands();
CommandGroup deviceCommands();
CommandGroup envelopeCommands();
CommandGroup analyticsCommands();
CommandGroup locationCommands();
CommandGroup notificationCommands();
CommandGroup inAppCommands();

// A value as JSON on one line, as answers quote keys, texts and values ("greeting", [1,2]); bytes
// that are not UTF-8 show as U+FFFD.
std::string oneLine(const nlohmann::json& value);

// Throws CommandError "'WORD' is not a usable WHAT (text that is not valid UTF-8)" when the word is
// not valid UTF-8: the device's stores keep no such text.
void refuseInvalidUtf8(const std::string& word, const std::string& what);

// The bytes that pairs of hex digits (either case) spell; nothing for anything else.
std::optional<std::string> bytesFromHex(const std::string& hex);

// Parses seconds between 0 and 3600, as `wait` takes them. Throws CommandError.
double parseSeconds(const std::string& word);

}  // namespace simulator::internal
