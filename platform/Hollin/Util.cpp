/*
 * Answers questions about the app and its device by asking the current device or the main bundle
 * on every call. Nothing is cached here, so a changed device description shows in the next answer.
 * Bundle texts share one lookup that turns failures into empty strings.
 */
#include "platform/Hollin/Util.h"

#include <stdexcept>

#include "platform/device/Device.h"
#include "platform/foundation/Bundle.h"

namespace hollin::Util {
namespace {

// A copy: presets and requests read these on global queues too.
device::Description description() { return device::Device::current().currentDescription(); }

std::string mainBundleText(const std::string& key) {
  nlohmann::json value;
  try {
    // Only std::logic_error counts as a missing value; other exceptions pass through to the
    // caller.
    value = foundation::Bundle::main().objectForInfoDictionaryKey(key);
  } catch (const std::logic_error&) {
    return {};
  }
  // A value of another JSON type, such as a number, also gives an empty string.
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

std::filesystem::path libraryPath() { return device::Device::current().libraryPath(); }

std::string appVersion() { return mainBundleText("CFBundleShortVersionString"); }
std::string appName() { return mainBundleText("CFBundleDisplayName"); }

std::string countryCode() { return description().regionCode; }
std::string languageCode() { return description().languageCode; }

bool isIPad() { return description().idiom == device::Idiom::pad; }
double deviceWidth() { return description().screenSize.width; }
double deviceHeight() { return description().screenSize.height; }

}  // namespace hollin::Util
