#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"

namespace olanalytics::testing {

inline constexpr const char* kTestAppVersion = "3.2.0";
inline constexpr const char* kTestAppKey = "5e9c0b27d4f81a3c6b70e2d9";

// A library test whose main bundle carries the application's version (and no message texts, so
// log lines keep their keys), with an app key configured.
class AnalyticsTest : public olcommon::testing::LibraryTest {
 protected:
  AnalyticsTest() {
    const std::filesystem::path bundle = device_.root() / "Analytics.app";
    foundation::createDirectory(bundle);
    foundation::writeFile(bundle / "Info.json", nlohmann::json{{"CFBundleShortVersionString", kTestAppVersion}}.dump());
    foundation::Bundle::setMain(bundle);
    olcommon::OLConfigureCache::setObject(kTestAppKey, "appkey");  // kept for a relaunch
    library_->configureCache().setAppkey(std::string(kTestAppKey));
  }

  static std::shared_ptr<MetrovaInternal> engine() { return MetrovaInternal::sharedInstance(); }
  // The ids of the records the engine holds in memory, in every container.
  static std::vector<std::string> heldEventIds() {
    std::vector<std::string> ids;
    const std::shared_ptr<MetrovaInternal> e = engine();
    for (const auto* container : {&e->events(), &e->ekv(), &e->errors(), &e->tmpContainer()}) {
      for (const EventRecord& record : *container) ids.push_back(record->event_id);
    }
    return ids;
  }
  void advance(double seconds) { device_->dispatch().runFor(seconds); }
};

}  // namespace olanalytics::testing
