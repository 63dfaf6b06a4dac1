// The device's local preset store, as the maker would change it from afar: every change reaches the
// running app as an arrival of presets.

#include <string>

#include <nlohmann/json.hpp>

#include "platform/Hollin/Preset.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

// Edits the stored presets as one JSON value. Setting and removing both read the whole store,
// change one name and write everything back through store, which turns a refused update into a
// CommandError; showing them writes nothing.
void store(const nlohmann::json& presets) {
  if (!hollin::JSON::update(presets)) throw CommandError("cannot store the presets");
}

std::string setPreset(const std::string& name, const nlohmann::json& value) {
  nlohmann::json presets = hollin::JSON::stored();
  // Adds the name or replaces its earlier value; the other presets go back unchanged.
  presets[name] = value;
  store(presets);
  return "set preset " + oneLine(name) + ": " + oneLine(value) + "\n";
}

std::string unsetPreset(const std::string& name) {
  nlohmann::json presets = hollin::JSON::stored();
  // erase returns how many entries it removed, so 0 means the name was unknown. The throw comes
  // before store, so a mistyped name causes no update.
  if (presets.erase(name) == 0) throw CommandError("no preset named '" + name + "'");
  store(presets);
  return "removed preset " + oneLine(name) + "\n";
}

std::string showPresets() {
  const nlohmann::json presets = hollin::JSON::stored();
  if (presets.empty()) return "no presets\n";
  std::string out;
  // nlohmann::json keeps object keys sorted, so the lines come out in order of name, each value in
  // compact form.
  for (const auto& [name, value] : presets.items()) out += name + " " + value.dump() + "\n";
  return out;
}

}  // namespace

CommandGroup presetCommands() {
  return {
      {"preset set",
       {.usage = {{"preset set NAME JSON", "sets a remote preset; the running app sees it arrive"}},
        .arguments = 1, .takesJSON = true,
        .run = [](const Words& a, const nlohmann::json& value) { return setPreset(a[0], value); }}},
      {"preset unset",
       {.usage = {{"preset unset NAME", "removes a remote preset"}},
        .arguments = 1, .run = [](const Words& a, const auto&) { return unsetPreset(a[0]); }}},
      {"preset show", {.usage = {{"preset show", "the remote presets"}}, .run = [](const Words&, const auto&) { return showPresets(); }}},
  };
}

}  // namespace simulator::internal
