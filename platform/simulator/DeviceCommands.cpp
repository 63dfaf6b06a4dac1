// The device's own facts: hardware, battery, carrier, identifiers, connection.

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

using nlohmann::json;

void checkDevice(const Words& words) {
  if (words.empty()) return;
  if (words.size() != 3 || words[0] != "set") throw CommandError("device takes no argument or set FIELD VALUE");
}

// VALUE is JSON when it reads as JSON ("0.5", "null", "[\"en-US\"]"), a text otherwise.
json valueOf(const std::string& word) {
  json value = json::parse(word, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json(word) : value;
}

std::string runDevice(const Words& words) {
  device::Device& device = device::Device::current();
  json fields = device::toJson(device.description());
  if (words.empty()) return fields.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const std::string& field = words[1];
  if (!fields.contains(field)) throw CommandError("the device has no field '" + field + "'");
  fields[field] = valueOf(words[2]);
  device::Description changed = device::descriptionFromJson(fields);
  if (device::toJson(changed)[field] != fields[field]) {
    throw CommandError("'" + words[2] + "' is not a usable value for " + field);
  }
  device.setDescription(changed);
  return "";
}

}  // namespace

CommandGroup deviceCommands() {
  return {{"device",
           {.anyArguments = true, .check = checkDevice,
            .run = [](const Words& words, const auto&) { return runDevice(words); }}}};
}

}  // namespace simulator::internal
