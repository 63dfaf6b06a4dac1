#include "platform/simulator/Commands.h"

#include "platform/simulator/internal/CommandTable.h"

namespace simulator {
namespace {

using internal::Command;
using internal::CommandGroup;
using internal::Words;

const CommandGroup& commands() {
  static const CommandGroup kCommands = [] {
    CommandGroup all;
    for (CommandGroup group : {internal::screenCommands(), internal::safariCommands(), internal::defaultsCommands(),
                               internal::deviceDataCommands(), internal::deviceCommands()}) {
      all.merge(group);
    }
    return all;
  }();
  return kCommands;
}

struct ParsedCommand {
  const Command* command = nullptr;
  Words words;
  nlohmann::json payload;
};

// Parses and checks a line; an empty result for a blank line or comment.
ParsedCommand parse(std::string_view line) {
  line = trimCommand(line);
  if (line.empty()) return {};
  const size_t nameEnd = std::min(line.find_first_of(" \t"), line.size());
  const std::string name(line.substr(0, nameEnd));
  auto found = commands().find(name);
  if (found == commands().end()) throw CommandError("unknown command '" + name + "'");
  const Command& command = found->second;
  ParsedCommand parsed{&command, {}, nullptr};
  std::string_view rest = line.substr(nameEnd);
  if (command.takesJSON) {
    parsed.payload = nlohmann::json::parse(rest, nullptr, /*allow_exceptions=*/false);
    if (parsed.payload.is_discarded()) throw CommandError(name + " needs JSON, not '" + std::string(trimCommand(rest)) + "'");
    return parsed;
  }
  parsed.words = splitWords(rest);
  if (!command.anyArguments && parsed.words.size() != command.arguments) {
    throw CommandError(name + " takes " + std::to_string(command.arguments) + " argument(s)");
  }
  command.check(parsed.words);
  return parsed;
}

std::string quotedIfNeeded(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"\\#") == std::string::npos) return word;
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string commandLine(const std::vector<std::string>& words) {
  if (words.empty()) return "";
  auto found = commands().find(words[0]);
  const bool rawRest = found != commands().end() && found->second.takesJSON;
  std::string line = words[0];
  for (size_t i = 1; i < words.size(); ++i) line += " " + (rawRest ? words[i] : quotedIfNeeded(words[i]));
  return line;
}

void checkCommand(std::string_view line) { parse(line); }

bool needsApp(std::string_view line) {
  ParsedCommand parsed = parse(line);
  return parsed.command && parsed.command->needsApp;
}

std::string runCommand(std::string_view line) {
  ParsedCommand parsed = parse(line);
  if (!parsed.command) return "";
  return parsed.command->run(parsed.words, parsed.payload);
}

}  // namespace simulator
