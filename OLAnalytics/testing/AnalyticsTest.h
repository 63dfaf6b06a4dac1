#pragma once

#include <gtest/gtest.h>

#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"

namespace olanalytics::testing {

inline constexpr const char* kTestAppVersion = "3.2.0";

// A library test whose main bundle carries the application's version (and no message texts, so
// log lines keep their keys).
class AnalyticsTest : public olcommon::testing::LibraryTest {
 protected:
  AnalyticsTest() {
    const std::filesystem::path bundle = device_.root() / "Analytics.app";
    foundation::createDirectory(bundle);
    foundation::writeFile(bundle / "Info.json", nlohmann::json{{"CFBundleShortVersionString", kTestAppVersion}}.dump());
    foundation::Bundle::setMain(bundle);
  }
};

}  // namespace olanalytics::testing
