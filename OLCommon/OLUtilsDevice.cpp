// Facts of the device and of the application.

#include <chrono>
#include <cstdio>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/MainBundle.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/device/Device.h"

namespace olcommon {
namespace {

// Answers questions about the device, the application bundle and the process as plain text and
// numbers. Device facts come from the current library context and are read afresh for each
// question, so a changed description shows in the next answer. The process name is the exception:
// it is read once and kept in the context's caches. Where a text is missing, the answer is an
// empty string.
device::Device& contextDevice() { return LibraryContext::current().device(); }
// A copy: the library reads the device's facts on its own queues, while the main thread may change them.
device::Description description() { return contextDevice().currentDescription(); }

}  // namespace

std::string OLUtils::appkey() { return OLConfigureCache::textWithKey(internal::kAppKeyKey).value_or(""); }

std::string OLUtils::osString() { return "iOS"; }

std::string OLUtils::osVersionString() { return description().osVersion; }

std::string OLUtils::countryString() { return description().regionCode; }

std::string OLUtils::languageString() {
  // The first entry is the preferred language; an empty list gives empty text.
  const std::vector<std::string> languages = description().preferredLanguages;
  return languages.empty() ? std::string() : languages.front();
}

// Whole hours: 28800 seconds give 8.
int OLUtils::timezone() { return description().timeZoneSecondsFromGMT / 3600; }

std::string OLUtils::timezoneString() { return std::to_string(timezone()); }

std::string OLUtils::dateString() {
  using namespace std::chrono;
  // Adding the zone's offset before rounding down to days gives the local date: 20:00 UTC plus
  // 28800 seconds is 04:00, so the next day is printed.
  const auto local = contextDevice().clock().now() + seconds(description().timeZoneSecondsFromGMT);
  const year_month_day day{floor<days>(local)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

// The constant that iOS itself gives applications in place of the hardware address.
std::string OLUtils::deviceMacAddressString() { return "02:00:00:00:00:00"; }

std::string OLUtils::deviceModelString() { return contextDevice().sysctlValue("hw.machine").value_or(""); }

std::string OLUtils::resolutionString() {
  const device::Description facts = description();
  // Without a usable scale the size counts as pixels already, rather than shrinking to zero.
  const double scale = facts.screenScale > 0 ? facts.screenScale : 1;
  // Height comes first: 844 by 390 points at scale 3 give "2532*1170".
  return std::to_string(static_cast<int>(facts.screenSize.height * scale)) + "*" +
         std::to_string(static_cast<int>(facts.screenSize.width * scale));
}

bool OLUtils::isPad() { return description().idiom == device::Idiom::pad; }

nlohmann::json OLUtils::batteryInfo() {
  device::Device& device = contextDevice();
  // The platform reports level and state only while monitoring is on. It is switched on just for
  // the two reads and then put back, so an application that monitors the battery itself isn't
  // disturbed.
  const bool wasMonitoring = device.isBatteryMonitoringEnabled();
  if (!wasMonitoring) device.setBatteryMonitoringEnabled(true);
  const double level = device.batteryLevel();
  // The platform numbers unknown 0, unplugged 1, charging 2, full 3; the report one less.
  const int state = static_cast<int>(device.batteryState()) - 1;
  if (!wasMonitoring) device.setBatteryMonitoringEnabled(false);
  // The level is a fraction, so 0.8 is reported as 80.
  return {{"le", static_cast<int>(level * 100)}, {"st", state}, {"ts", UTCIntervalMS()}};
}

std::string OLUtils::appPackageNameString() { return internal::mainBundleInfoText("CFBundleIdentifier"); }

std::string OLUtils::appDisplayNameString() { return internal::mainBundleInfoText("CFBundleDisplayName"); }

std::string OLUtils::appBundleVersionString() { return internal::mainBundleInfoText("CFBundleVersion"); }

std::string OLUtils::appShortVersionString() { return internal::mainBundleInfoText("CFBundleShortVersionString"); }

// The first name that isn't empty wins, so a bundle without a display name still gets one, unlike
// in appDisplayNameString.
std::string OLUtils::realAppDisplayNameString() {
  for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
    if (std::string name = internal::mainBundleInfoText(key); !name.empty()) return name;
  }
  return {};
}

std::string OLUtils::processName() {
  LibraryContext& library = LibraryContext::current();
  internal::UtilsCaches& caches = library.utilsCaches();
  // call_once makes other threads wait for the first read, so the return below needs no lock.
  // Later changes to the description don't reach the kept name.
  std::call_once(caches.processNameOnce, [&] { caches.processName = library.device().currentDescription().processName; });
  return caches.processName;
}

}  // namespace olcommon
