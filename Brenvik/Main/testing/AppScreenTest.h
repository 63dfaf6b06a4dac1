#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/ui/testing/ScreenTest.h"
#include "platform/foundation/ExecutablePath.h"

namespace brenvik::testing {

// A screen test whose main bundle is the built application, for its texts and plug-ins.
class AppScreenTest : public ui::testing::ScreenTest {
 protected:
  AppScreenTest() { foundation::Bundle::setMain(foundation::besideExecutable(BRENVIK_APP_DIR)); }

  // The page and event reports logged so far ("事件统计: homePageClickEvent, label: block_ads").
  std::vector<std::string> tracked() const {
    std::vector<std::string> lines;
    std::ifstream in(device_->libraryPath() / "Logs" / "debug.log");
    for (std::string line; std::getline(in, line);) {
      for (const char* kind : {"页面统计: ", "事件统计: "}) {
        if (size_t start = line.find(kind); start != std::string::npos) lines.push_back(line.substr(start));
      }
    }
    return lines;
  }
};

}  // namespace brenvik::testing
