#include "platform/simulator/Commands.h"

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/extension/WebExtensionHost.h"
#include "platform/safari/SafariSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace simulator {
namespace {

constexpr double kLongestWait = 3600;
constexpr const char* kWebExtension = "com.Mirrowan.Brenvik.Pagewisp";

using Words = std::vector<std::string>;

struct Command {
  // Words after the name; a command with `takesJSON` takes the rest of the line as JSON instead.
  size_t arguments = 0;
  bool takesJSON = false;
  bool needsApp = false;
  std::function<void(const Words&)> check = [](const Words&) {};
  std::function<std::string(const Words&, const nlohmann::json&)> run;
};

// Runs a driver action, reporting what it could not find as a command error.
std::string drive(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
  return "";
}

double parseSeconds(const std::string& word) {
  size_t used = 0;
  double seconds = -1;
  try {
    seconds = std::stod(word, &used);
  } catch (const std::exception&) {
  }
  if (used != word.size() || !std::isfinite(seconds) || seconds < 0 || seconds > kLongestWait) {
    throw CommandError("expected seconds between 0 and 3600, not '" + word + "'");
  }
  return seconds;
}

void checkSafari(const Words& words) {
  const std::string& action = words[0];
  if (action == "status") {
    if (words.size() != 1) throw CommandError("safari status takes no argument");
  } else if (action == "enable" || action == "disable") {
    if (words.size() != 2) throw CommandError("safari " + action + " takes NAME or all");
  } else {
    throw CommandError("safari takes status, enable NAME|all or disable NAME|all, not '" + action + "'");
  }
}

std::string describe(const safari::ContentBlockerStatus& blocker) {
  std::ostringstream line;
  line << blocker.name << "  " << (blocker.enabled ? "enabled" : "disabled") << "  rules "
       << (blocker.ruleCount ? std::to_string(*blocker.ruleCount) : "-") << "  error ";
  if (blocker.lastError) {
    line << blocker.lastError->domain << " " << blocker.lastError->code << ": "
         << blocker.lastError->localizedDescription;
  } else {
    line << "-";
  }
  return line.str();
}

std::string runSafari(const Words& words) {
  safari::SafariSettings settings(device::Device::current());
  const std::string& action = words[0];
  if (action == "status") {
    std::string out;
    for (const auto& blocker : settings.contentBlockers()) out += describe(blocker) + "\n";
    return out;
  }
  const bool enable = action == "enable";
  const std::string& name = words[1];
  if (name == "all") {
    settings.setAllEnabled(enable);
    return "";
  }
  for (const auto& blocker : settings.contentBlockers()) {
    if (blocker.name == name || blocker.bundleIdentifier == name) {
      settings.setEnabled(blocker.bundleIdentifier, enable);
      return "";
    }
  }
  throw CommandError("no content blocker named '" + name + "'");
}

std::string runWebMessage(const nlohmann::json& message) {
  extension::NativeMessageReply reply = extension::sendNativeMessage(kWebExtension, message);
  using Status = extension::RequestResult::Status;
  switch (reply.status) {
    case Status::completed:
      return reply.message ? reply.message->dump() + "\n" : "(reply without data)\n";
    case Status::notCompleted:
      return "(no reply)\n";
    case Status::notFound:
    case Status::loadFailed:
      break;
  }
  throw CommandError("the web extension could not be reached: " + reply.detail);
}

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> kCommands = {
      {"screen", {.needsApp = true, .run = [](const Words&, const auto&) { return ui::renderScreen(); }}},
      {"tap",
       {.arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) { return drive([&] { ui::driver::tap(a[0]); }); }}},
      {"toggle",
       {.arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) { return drive([&] { ui::driver::toggle(a[0]); }); }}},
      {"type",
       {.arguments = 1, .needsApp = true,
        .run = [](const Words& a, const auto&) {
          return drive([&] { ui::driver::typeIntoFirstResponder(a[0]); });
        }}},
      {"notify",
       {.takesJSON = true, .needsApp = true,
        .run = [](const Words&, const nlohmann::json& payload) {
          ui::Application::shared().deliverRemoteNotification(payload);
          return std::string();
        }}},
      {"wait",
       {.arguments = 1, .needsApp = true,
        .check = [](const Words& a) { parseSeconds(a[0]); },
        .run = [](const Words& a, const auto&) {
          device::Device::current().dispatch().runFor(parseSeconds(a[0]));
          return std::string();
        }}},
      {"background",
       {.needsApp = true, .run = [](const Words&, const auto&) {
          ui::Application::shared().enterBackground();
          return std::string();
        }}},
      {"foreground",
       {.needsApp = true, .run = [](const Words&, const auto&) {
          ui::Application::shared().enterForeground();
          return std::string();
        }}},
      {"safari", {.arguments = 0, .check = checkSafari, .run = [](const Words& a, const auto&) { return runSafari(a); }}},
      {"web-message",
       {.takesJSON = true, .run = [](const Words&, const nlohmann::json& m) { return runWebMessage(m); }}},
  };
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
  if (name == "safari") {
    if (parsed.words.empty()) throw CommandError("safari takes status, enable NAME|all or disable NAME|all");
  } else if (parsed.words.size() != command.arguments) {
    throw CommandError(name + " takes " + std::to_string(command.arguments) + " argument(s)");
  }
  command.check(parsed.words);
  return parsed;
}

}  // namespace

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
