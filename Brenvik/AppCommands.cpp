/*
 * Turns one line of text into an action on the running application and returns what that action
 * prints. runAppCommand trims the line and takes its first word as the name: notify gets the rest
 * of the line unsplit as JSON, while other names are looked up in a table that says how many words
 * each needs and what to run. splitCommandLine makes the words, and small parsers check kinds,
 * keys, switches and seconds before the command acts on them. Input that fails a check ends in
 * CommandError.
 */
#include "Brenvik/AppCommands.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "Brenvik/Util/BlockExtenionType.h"
#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/UD.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Runtime.h"
#include "platform/mmkv/MMKV.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace brenvik {
namespace {

constexpr double kLongestWait = 3600;

struct Command {
  // Exact count, not a minimum. runAppCommand compares it before calling run, which is why the
  // table's functions index a[0] and a[1] without a bounds check.
  size_t arguments;
  std::function<std::string(const std::vector<std::string>&)> run;
};

BlockExtenionType parseKind(const std::string& word) {
  static const std::map<std::string, BlockExtenionType> kNames = {
      {"ads", BlockExtenionType::ads},       {"annoyances", BlockExtenionType::annoyances},
      {"trackers", BlockExtenionType::trackers}, {"custom", BlockExtenionType::custom},
      {"region", BlockExtenionType::region}, {"safety", BlockExtenionType::safety},
  };
  if (auto found = kNames.find(word); found != kNames.end()) return found->second;
  // A single digit is taken as the enumerator's own value, so "3" becomes kind 3. "6" and "12"
  // both fall through to the error.
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '5') return static_cast<BlockExtenionType>(word[0] - '0');
  throw CommandError("unknown blocker kind '" + word + "'");
}

std::string listKey(const std::string& word) {
  for (std::string_view key : kAllListKeys) {
    if (key == word) return word;
  }
  throw CommandError("unknown list key '" + word + "'");
}

bool parseOnOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  throw CommandError("expected on or off, not '" + word + "'");
}

double parseSeconds(const std::string& word) {
  size_t used = 0;
  // For an empty word stod throws and used stays 0, which equals the word's size; only the
  // starting value of -1 then gets the word refused.
  double seconds = -1;
  try {
    seconds = std::stod(word, &used);
  } catch (const std::exception&) {
  }
  // stod stops at the first character it cannot use: "5s" gives 5 with used at 1 of 2, and is
  // refused. It also accepts "nan", which compares false against both bounds, hence the separate
  // finite check.
  if (used != word.size() || !std::isfinite(seconds) || seconds < 0 || seconds > kLongestWait) {
    throw CommandError("expected seconds between 0 and 3600, not '" + word + "'");
  }
  return seconds;
}

// Runs a driver action, reporting what it could not find as a command error.
void drive(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
}

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> kCommands = {
      {"screen", {0, [](const auto&) { return ui::renderScreen(); }}},
      {"tap", {1, [](const auto& a) { drive([&] { ui::driver::tap(a[0]); }); return std::string(); }}},
      {"toggle", {1, [](const auto& a) { drive([&] { ui::driver::toggle(a[0]); }); return std::string(); }}},
      {"type", {2, [](const auto& a) { drive([&] { ui::driver::type(a[0], a[1]); }); return std::string(); }}},
      {"switch",
       {2,
        [](const auto& a) {
          std::string key = listKey(a[0]);
          // Both words are parsed before the store is touched, so a bad second word leaves the
          // setting as it was.
          bool on = parseOnOff(a[1]);
          if (std::shared_ptr<mmkv::MMKV> store = UD::store()) store->setBool(on, key);
          return std::string();
        }}},
      {"rebuild",
       {1,
        [](const auto& a) {
          BlockExtenionType kind = parseKind(a[0]);
          rebuildBlockerRules(kind);
          reloadWithProgress(kind);
          return std::string();
        }}},
      {"wait",
       {1,
        [](const auto& a) {
          device::Device::current().dispatch().runFor(parseSeconds(a[0]));
          return std::string();
        }}},
      {"background", {0, [](const auto&) { ui::Application::shared().enterBackground(); return std::string(); }}},
      {"foreground", {0, [](const auto&) { ui::Application::shared().enterForeground(); return std::string(); }}},
  };
  return kCommands;
}

std::string deliverNotification(std::string_view payloadText) {
  // With exceptions turned off, text that is not JSON, or no text at all, comes back as a
  // discarded value, which the next line turns into the error callers expect.
  nlohmann::json payload = nlohmann::json::parse(payloadText, nullptr, false);
  if (payload.is_discarded()) throw CommandError("notify needs a JSON payload");
  ui::Application::shared().deliverRemoteNotification(payload);
  return "";
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    // Without an opening quote the word runs to the next blank, and quotes or backslashes inside
    // it are ordinary characters: a\b stays a\b.
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
      words.push_back(std::move(word));
      continue;
    }
    ++i;
    for (;;) {
      if (i == line.size()) throw CommandError("unterminated quote");
      char c = line[i++];
      if (c == '"') break;
      if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
      word += c;
    }
    // A quoted word must end at a blank or at the end of the line, so "a"b is an error and not one
    // or two words.
    if (i < line.size() && line[i] != ' ' && line[i] != '\t') throw CommandError("text after a closing quote");
    words.push_back(std::move(word));
  }
  return words;
}

std::string runAppCommand(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos || line[start] == '#') return "";
  line = line.substr(start);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);

  // For a bare name such as "screen" the search returns npos; the minimum turns that into the
  // line's length, so the name is the whole line and the rest is empty.
  const size_t nameEnd = std::min(line.find_first_of(" \t"), line.size());
  const std::string name(line.substr(0, nameEnd));
  // The payload is the rest of the line, as JSON.
  if (name == "notify") return deliverNotification(line.substr(nameEnd));

  auto found = commands().find(name);
  if (found == commands().end()) throw CommandError("unknown command '" + name + "'");
  std::vector<std::string> arguments = splitCommandLine(line.substr(nameEnd));
  if (arguments.size() != found->second.arguments) {
    throw CommandError(name + " takes " + std::to_string(found->second.arguments) + " argument(s)");
  }
  return found->second.run(arguments);
}

}  // namespace brenvik
