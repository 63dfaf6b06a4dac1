// The device's own facts (hardware, battery, carrier, identifiers, connection) and its log.

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/simulator/DeviceLog.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

using nlohmann::json;

// Settles only the shape of the line. Whether the field exists and takes the value depends on the
// device's description and is found out in runDevice, so checkCommand accepts an unknown field.
void checkDevice(const Words& words) {
  if (words.empty()) return;
  if (words.size() != 3 || words[0] != "set") throw CommandError("device takes no argument or set FIELD VALUE");
}

// The description with `field` set to `value`, when the field takes it.
std::optional<device::Description> withField(json fields, const std::string& field, const json& value) {
  // fields is a copy, so the caller's JSON stays as it was for a second try. The value goes into a
  // description and back to JSON; if it does not come back equal, the field did not take it.
  fields[field] = value;
  device::Description changed = device::descriptionFromJson(fields);
  if (device::toJson(changed)[field] != value) return std::nullopt;
  return changed;
}

std::string runDevice(const Words& words) {
  device::Device& device = device::Device::current();
  const json fields = device::toJson(device.description());
  if (words.empty()) return fields.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const std::string& field = words[1];
  const std::string& word = words[2];
  // Has to come before withField, whose assignment would add an unknown name to the JSON.
  if (!fields.contains(field)) throw CommandError("the device has no field '" + field + "'");
  // The value as JSON ("0.5", "null", "[\"en-US\"]") when the field takes that, else as a text;
  // JSON nested deeper than the reader takes is neither.
  const foundation::Result<json> parsed =
      foundation::JSONSerialization::JSONObjectWithData(word, foundation::JSONReadingOptions::fragmentsAllowed);
  // Stops here because text that is too deep would otherwise count as "not JSON" and be tried as
  // plain text.
  if (!parsed && parsed.error() == foundation::JSONSerialization::tooDeepError()) {
    throw CommandError("the value for " + field + " is " + parsed.error().localizedDescription);
  }
  std::optional<device::Description> changed;
  // "0.5" is tried as a number. Office is not JSON, so it goes on to the text attempt, as does
  // valid JSON that the field does not keep.
  if (parsed) changed = withField(fields, field, parsed.value());
  if (!changed) refuseInvalidUtf8(word, "value for " + field);
  if (!changed) changed = withField(fields, field, word);
  if (!changed) throw CommandError("'" + word + "' is not a usable value for " + field);
  // Reached only with a description that kept the value, so a refused command leaves the device as
  // it was. The reply is read back from the device.
  device.setDescription(*changed);
  return field + " " + device::toJson(device.description())[field].dump(-1, ' ', false, json::error_handler_t::replace) +
         "\n";
}

}  // namespace

CommandGroup deviceCommands() {
  return {
      {"device",
       {.usage = {{"device", "the device's facts as JSON"},
                  {"device set FIELD VALUE", "changes one (VALUE as JSON, or else as text)"}},
        .anyArguments = true, .check = checkDevice,
        .run = [](const Words& words, const auto&) { return runDevice(words); }}},
      {"log",
       {.usage = {{"log", "what the app, its extensions and the platform logged"},
                  {"log last", "the lines of the last launch alone"}},
        .anyArguments = true,
        .check = [](const Words& words) {
          // Leaves two possibilities, no word or the single word "last", so run need only ask
          // whether there are words.
          if (!words.empty() && (words.size() > 1 || words[0] != "last")) throw CommandError("log takes nothing or last");
        },
        .run = [](const Words& words, const auto&) {
          return deviceLog(device::Device::current(), words.empty() ? LogPart::all : LogPart::lastLaunch);
        }}},
  };
}

}  // namespace simulator::internal
