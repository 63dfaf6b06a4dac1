/*
 * Turns one line of text into an action on the simulated device. A line is trimmed, its leading
 * one or two words are looked up in a table joined from the command groups, and the rest is split
 * into words or, for some commands, read as options, words and JSON. The same parse serves
 * checking, asking whether the app is needed, and running, so a line that runs has passed the
 * checks that checkCommand makes. Bad lines end in a CommandError, whose text is often built from
 * the help forms in the table.
 */
#include "platform/simulator/Commands.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Utf8.h"
#include "platform/simulator/internal/CommandTable.h"
#include "platform/ui/Application.h"

namespace simulator {
namespace {

using internal::Command;
using internal::CommandGroup;
using internal::Words;

// The groups in the order help lists them.
const std::vector<CommandGroup>& groups() {
  // Built once, on the first call. The order also decides how formsTaken lists the alternatives in
  // an error.
  static const std::vector<CommandGroup> kGroups = {
      internal::screenCommands(),      internal::notificationCommands(), internal::inAppCommands(),
      internal::safariCommands(),      internal::networkCommands(),      internal::locationCommands(),
      internal::deviceCommands(),      internal::defaultsCommands(),     internal::deviceDataCommands(),
      internal::presetCommands(),      internal::envelopeCommands(),     internal::analyticsCommands()};
  return kGroups;
}

const std::map<std::string, Command>& commands() {
  // Holds copies of the commands and is not changed once built, so pointers to its entries, as in
  // NamedCommand and ParsedCommand, stay valid. A later group cannot quietly replace a command of
  // an earlier one: the second use of a name throws.
  static const std::map<std::string, Command> kCommands = [] {
    std::map<std::string, Command> all;
    for (const CommandGroup& group : groups()) {
      for (const auto& [name, command] : group) {
        // lookUp reads an empty result of formsTaken as "unknown command", so a command without
        // forms would be reported as if it did not exist.
        if (command.usage.empty()) throw std::logic_error("help lists no form of " + name);
        if (!all.emplace(name, command).second) throw std::logic_error("two commands named " + name);
      }
    }
    return all;
  }();
  return kCommands;
}

// command is null for a blank line or comment, and callers have to test it before use; otherwise
// it points into the static table.
struct ParsedCommand {
  std::string name;
  const Command* command = nullptr;
  Words words;
  nlohmann::json payload;
};

// What may follow the word `first`, as help lists the forms of the commands it starts: "nothing,
// allow, deny, token HEX or fail TEXT"; empty when no command starts with it.
std::string formsTaken(const std::string& first) {
  std::vector<std::string> forms;
  for (const CommandGroup& group : groups()) {
    for (const auto& [name, command] : group) {
      // The added space keeps whole words apart: "log" matches "log last" but would not match a
      // name such as "logs".
      if (name != first && !name.starts_with(first + " ")) continue;
      for (const internal::Usage& usage : command.usage) {
        // Cuts the leading name and the space after it: for "device", the form "device set FIELD
        // VALUE" gives "set FIELD VALUE", and the bare form "device" gives "nothing".
        forms.push_back(usage.form.size() > first.size() ? usage.form.substr(first.size() + 1) : "nothing");
      }
    }
  }
  std::string text;
  for (size_t i = 0; i < forms.size(); ++i) text += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i];
  return text;
}

struct NamedCommand {
  std::string name;
  const Command* command = nullptr;
  size_t nameWords = 0;
};

// The command named by the first word or, for a command of two words, the first two; a
// CommandError for any other.
NamedCommand lookUp(const std::string& first, const std::optional<std::string>& second) {
  // The two-word name is tried first, so it wins over a one-word command that would take the
  // second word as its argument.
  if (second) {
    std::string name = first + " " + *second;
    if (auto found = commands().find(name); found != commands().end()) return {name, &found->second, 2};
  }
  if (auto found = commands().find(first); found != commands().end()) return {first, &found->second, 1};
  const std::string forms = formsTaken(first);
  if (forms.empty()) throw CommandError("unknown command '" + first + "'");
  throw CommandError(first + " takes " + forms);
}

// Parses and checks a line; an empty result for a blank line or comment.
ParsedCommand parse(std::string_view line) {
  line = trimCommand(line);
  if (line.empty()) return {};
  // With no blank in the line the search gives npos; the minimum turns that into the line's
  // length, so the substr for the rest yields an empty view instead of throwing.
  const size_t nameEnd = std::min(line.find_first_of(" \t"), line.size());
  const std::string first(line.substr(0, nameEnd));
  std::string_view rest = line.substr(nameEnd);
  // takeWord moves the view it is given. Reading the second word from a copy leaves rest in front
  // of it, where a one-word command still finds it as its first argument.
  std::string_view afterSecond = rest;
  const std::optional<std::string> second = takeWord(afterSecond);
  const NamedCommand named = lookUp(first, second);
  if (named.nameWords == 2) rest = afterSecond;
  const Command& command = *named.command;

  ParsedCommand parsed{named.name, &command, {}, nullptr};
  if (command.takesJSON) {
    // Options come in pairs ahead of the other words: "--id n1" adds both to words. rest moves on
    // only after a full pair, so the first word that is no option, perhaps the start of the JSON,
    // is still unread when the loop ends.
    for (std::string_view peek = rest; std::optional<std::string> word = takeWord(peek);) {
      if (std::find(command.options.begin(), command.options.end(), *word) == command.options.end()) break;
      std::optional<std::string> value = takeWord(peek);
      if (!value) throw CommandError(named.name + " " + *word + " takes a value");
      parsed.words.push_back(std::move(*word));
      parsed.words.push_back(std::move(*value));
      rest = peek;
    }
    for (size_t i = 0; i < command.arguments; ++i) {
      std::optional<std::string> word = takeWord(rest);
      if (!word) throw CommandError(named.name + " takes " + std::to_string(command.arguments) + " word(s) and JSON");
      parsed.words.push_back(std::move(*word));
    }
    // What is left is parsed as it stands, without splitting, so blanks and quotes inside the JSON
    // survive. Fragments are allowed, which lets a bare true be a payload unless the command takes
    // only objects.
    const std::string_view text = trimCommand(rest);
    foundation::Result<nlohmann::json> payload =
        foundation::JSONSerialization::JSONObjectWithData(text, foundation::JSONReadingOptions::fragmentsAllowed);
    if (!payload) {
      throw CommandError(named.name + " needs JSON, not " + excerpt(text) + " (" + payload.error().localizedDescription +
                         ")");
    }
    if (command.onlyObjects && !payload.value().is_object()) {
      throw CommandError(named.name + " takes a JSON object, not " + excerpt(text));
    }
    parsed.payload = std::move(payload).value();
  } else {
    parsed.words = splitWords(rest);
    // Commands with anyArguments leave the count to their own check below.
    if (!command.anyArguments && parsed.words.size() != command.arguments) {
      throw CommandError(named.name + " takes " + formsTaken(named.name));
    }
  }
  command.check(parsed.words);
  return parsed;
}

// An empty word becomes a pair of quotes, or it would vanish from the line. Quotes and backslashes
// inside get a backslash: a"b becomes "a\"b".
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

namespace internal {

// Bytes that are not valid UTF-8 are replaced in the output; the default handler of dump would
// throw on them.
std::string oneLine(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void refuseInvalidUtf8(const std::string& word, const std::string& what) {
  if (foundation::isValidUtf8(word)) return;
  throw CommandError("'" + foundation::repairUtf8(word) + "' is not a usable " + what + " (text that is not valid UTF-8)");
}

// Two digits make a byte, so "00ff" gives the bytes 0 and 255, and an empty text gives no bytes
// but still succeeds. Both digits are tested first because stoi would stop quietly at a bad second
// one and read "1g" as 1.
std::optional<std::string> bytesFromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
      return std::nullopt;
    }
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace internal

std::string commandLine(const std::vector<std::string>& words) {
  if (words.empty()) return "";
  // Words are quoted where needed; the JSON of a command that takes JSON goes as it is.
  size_t quoted = words.size();
  try {
    const NamedCommand named = lookUp(words[0], words.size() > 1 ? std::optional(words[1]) : std::nullopt);
    if (named.command->takesJSON) {
      size_t options = 0;
      const std::vector<std::string>& known = named.command->options;
      // Walks the same option pairs as parse, so that both agree on where the JSON starts.
      for (size_t i = named.nameWords; i + 1 < words.size() && std::find(known.begin(), known.end(), words[i]) != known.end();
           i += 2) {
        options += 2;
      }
      // Index of the first word passed raw. For preset, set, "a name" and the JSON it comes to 3,
      // so the name is quoted and the JSON is not.
      quoted = std::min(words.size(), named.nameWords + options + named.command->arguments);
    }
  } catch (const CommandError&) {
    // Checked when the line runs.
  }
  std::string line = words[0];
  for (size_t i = 1; i < words.size(); ++i) line += " " + (i < quoted ? quotedIfNeeded(words[i]) : words[i]);
  return line;
}

std::string actionsHelp(HelpFor reader) {
  constexpr size_t kFormWidth = 34;
  std::string text;
  for (const CommandGroup& group : groups()) {
    for (const auto& [name, command] : group) {
      if (reader == HelpFor::shell && command.withoutApp) continue;
      for (const internal::Usage& usage : command.usage) {
        text += "  " + usage.form;
        // A form shorter than 34 characters is padded to the column; a longer one puts its
        // description on the next line, indented by 36 to count the two leading blanks.
        text += usage.form.size() < kFormWidth ? std::string(kFormWidth - usage.form.size(), ' ')
                                               : "\n" + std::string(kFormWidth + 2, ' ');
        text += usage.does + "\n";
      }
    }
  }
  return text;
}

void checkCommand(std::string_view line) { parse(line); }

bool needsApp(std::string_view line) {
  ParsedCommand parsed = parse(line);
  return parsed.command && parsed.command->needsApp;
}

std::string runCommand(std::string_view line) {
  ParsedCommand parsed = parse(line);
  if (!parsed.command) return "";
  // Tested after parsing, so a malformed line reports its form first. An application with a
  // delegate counts as running.
  if (parsed.command->withoutApp && ui::Application::shared().delegate()) {
    throw CommandError(parsed.name + " cannot run while the app runs");
  }
  return parsed.command->run(parsed.words, parsed.payload);
}

}  // namespace simulator
