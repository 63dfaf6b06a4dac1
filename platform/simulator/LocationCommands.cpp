// The device's location setting: what its location service answers the app.

#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "platform/device/Device.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

std::optional<double> parseDegrees(const std::string& word) {
  size_t used = 0;
  double degrees = NAN;
  try {
    degrees = std::stod(word, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != word.size()) return std::nullopt;
  return degrees;
}

device::LocationSetting parseLocation(const Words& words) {
  if (words.size() == 1 && words[0] == "off") return {};
  if (words.size() == 1 && words[0] == "fail") return {device::LocationSetting::State::failure};
  if (words.size() == 2) {
    std::optional<double> latitude = parseDegrees(words[0]), longitude = parseDegrees(words[1]);
    if (latitude && longitude && device::LocationSetting::isValidFix(*latitude, *longitude)) {
      return device::LocationSetting::fixAt(*latitude, *longitude);
    }
  }
  throw CommandError("location takes LATITUDE LONGITUDE (degrees, -90 to 90 and -180 to 180), off or fail");
}

std::string runLocation(const Words& words) {
  device::Device& device = device::Device::current();
  device::Description changed = device.description();
  changed.location = parseLocation(words);
  device.setDescription(changed);
  return "";
}

}  // namespace

CommandGroup locationCommands() {
  return {{"location",
           {.anyArguments = true, .check = [](const Words& words) { parseLocation(words); },
            .run = [](const Words& words, const auto&) { return runLocation(words); }}}};
}

}  // namespace simulator::internal
