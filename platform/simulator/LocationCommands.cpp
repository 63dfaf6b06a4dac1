// The device's location setting: what its location service answers the app.

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "platform/device/Device.h"
#include "platform/simulator/internal/CommandTable.h"

namespace simulator::internal {
namespace {

// Lets a command switch the device's location service between off, failing and a fixed position.
// parseLocation turns the words into a setting or throws a CommandError; the command's check calls
// it for that error alone, and runLocation calls it again to get the setting. The setting is then
// put into a copy of the device's description and handed back whole, and the printed line is read
// from the device, not from the words.
std::optional<double> parseDegrees(const std::string& word) {
  size_t used = 0;
  double degrees = NAN;
  try {
    degrees = std::stod(word, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // stod stops at the first character it cannot use: "12.5abc" yields 12.5 with used at 4 of 7,
  // and is refused here.
  if (used != word.size()) return std::nullopt;
  return degrees;
}

device::LocationSetting parseLocation(const Words& words) {
  if (words.size() == 1 && words[0] == "off") return {};
  if (words.size() == 1 && words[0] == "fail") return {device::LocationSetting::State::failure};
  if (words.size() == 2) {
    std::optional<double> latitude = parseDegrees(words[0]), longitude = parseDegrees(words[1]);
    // Both values must have parsed before they are dereferenced. A pair out of range falls through
    // to the same error as a word that is no number.
    if (latitude && longitude && device::LocationSetting::isValidFix(*latitude, *longitude)) {
      return device::LocationSetting::fixAt(*latitude, *longitude);
    }
  }
  throw CommandError("location takes LATITUDE LONGITUDE (degrees, -90 to 90 and -180 to 180), off or fail");
}

// What the location service now answers.
std::string describe(const device::LocationSetting& location) {
  switch (location.state) {
    case device::LocationSetting::State::off: return "location off: the location service answers nothing\n";
    case device::LocationSetting::State::failure: return "location fail: the location service answers with a failure\n";
    case device::LocationSetting::State::fix: break;
  }
  // The widest valid fix, -90.000000 -180.000000, makes a line of 71 characters, which fits with
  // its terminator; a longer text would be cut by snprintf.
  char text[96];
  std::snprintf(text, sizeof text, "location %.6f %.6f: the location service answers this fix\n", location.latitude,
                location.longitude);
  return text;
}

std::string runLocation(const Words& words) {
  device::Device& device = device::Device::current();
  device::Description changed = device.description();
  // Throws on bad words before setDescription is reached, so the device keeps its old setting.
  changed.location = parseLocation(words);
  device.setDescription(changed);
  return describe(device.description().location);
}

}  // namespace

CommandGroup locationCommands() {
  return {{"location",
           {.usage = {{"location LAT LNG|off|fail", "what the location service answers: a fix, nothing, a failure"}},
            .anyArguments = true, .check = [](const Words& words) { parseLocation(words); },
            .run = [](const Words& words, const auto&) { return runLocation(words); }}}};
}

}  // namespace simulator::internal
