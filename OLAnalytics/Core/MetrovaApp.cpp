/*
 * Creates the shared settings object on first use, seeds its scenario type from the configuration
 * cache and guards its texts with one mutex. Readers get copies of the texts, so none holds a
 * reference while another thread sets a new value. Session ids are hashed from the clock, the app
 * key and fresh random numbers, without touching that object.
 */
#include "OLAnalytics/Core/MetrovaApp.h"

#include <sys/random.h>

#include <array>
#include <cstdio>

#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "platform/device/Device.h"

namespace olanalytics {
namespace {

constexpr const char* kScenarioTypeKey = "scenariotype";

// Two 32-bit numbers from the system's random source.
std::array<std::uint32_t, 2> twoRandomNumbers() {
  std::array<std::uint32_t, 2> numbers{};
  auto* bytes = reinterpret_cast<char*>(numbers.data());
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for, or -1 when interrupted; the loop then asks
  // for the rest and ends only with all 8 bytes filled.
  while (filled < sizeof numbers) {
    const ssize_t got = getrandom(bytes + filled, sizeof numbers - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  return numbers;
}

// The text comes in by reference so that it is copied under the lock; passed by value, it would be
// copied before the lock is taken.
std::string guarded(std::mutex& mutex, const std::string& text) {
  std::lock_guard lock(mutex);
  return text;
}

}  // namespace

MetrovaApp::MetrovaApp() {
  std::optional<nlohmann::json> cached = olcommon::OLConfigureCache::objectWithKey(kScenarioTypeKey);
  // A cached value that is not an integer is ignored, and the type stays 0.
  if (cached && cached->is_number_integer()) scenarioType_ = cached->get<std::uint64_t>();
}

MetrovaApp& MetrovaApp::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  // The once flag lives in the layer beside the pointer, so both share one lifetime. Threads
  // arriving together wait until the first has stored the object.
  std::call_once(layer.appOnce, [&] { layer.app = std::make_shared<MetrovaApp>(); });
  return *layer.app;
}

bool MetrovaApp::checkScenario(std::uint64_t n) {
  const std::uint64_t type = sharedInstance().scenarioType();
  if (n == 0) return type == 0 || type == 1;
  if (n == 1) return type == 1 || type == 5;
  return false;
}

std::string MetrovaApp::sessionId() {
  const double seconds = olcommon::LibraryContext::current().device().clock().secondsSince1970();
  const std::string appkey = olcommon::OLConfigureCache::sharedInstance().appkey().value_or("");
  const std::array<std::uint32_t, 2> random = twoRandomNumbers();
  // For example, 1700000000.5 becomes "1700000000.500000", 17 characters.
  char time[64];
  std::snprintf(time, sizeof time, "%f", seconds);
  return olcommon::OLUtils::md5(time + appkey + std::to_string(random[0]) + std::to_string(random[1]));
}

void MetrovaApp::noAppKeyException() const {
  internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error19");
}

std::string MetrovaApp::appVersion() const { return guarded(textsMutex_, appVersion_); }

// The argument is already the caller's own copy, so the lock covers just a move.
void MetrovaApp::setAppVersion(std::string version) {
  std::lock_guard lock(textsMutex_);
  appVersion_ = std::move(version);
}

std::string MetrovaApp::wrapperType() const { return guarded(textsMutex_, wrapperType_); }

void MetrovaApp::setWrapperType(std::string type) {
  std::lock_guard lock(textsMutex_);
  wrapperType_ = std::move(type);
}

std::string MetrovaApp::wrapperVersion() const { return guarded(textsMutex_, wrapperVersion_); }

void MetrovaApp::setWrapperVersion(std::string version) {
  std::lock_guard lock(textsMutex_);
  wrapperVersion_ = std::move(version);
}

std::string MetrovaApp::vcName() const { return guarded(textsMutex_, vcName_); }

void MetrovaApp::setVcName(std::string name) {
  std::lock_guard lock(textsMutex_);
  vcName_ = std::move(name);
}

std::string MetrovaApp::pageView() const { return guarded(textsMutex_, pageView_); }

void MetrovaApp::setPageView(std::string name) {
  std::lock_guard lock(textsMutex_);
  pageView_ = std::move(name);
}

}  // namespace olanalytics
