#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/testing/RecordingEnvelopeBuilder.h"
#include "OLCommon/testing/RecordingLogManager.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/dispatch/Runtime.h"
#include "platform/foundation/Bundle.h"
#include "platform/testing/SharedStateGuard.h"

namespace olcommon::testing {

// A fresh device on the virtual clock and a fresh library on it, whose own debug lines are kept;
// a recording log manager stands in for the outside one. The main bundle is an empty one, whatever
// an earlier test in the process made main, so log lines keep their keys. The library has no
// envelope builder until a test gives it `builder_` (useBuilder).
class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() : library_(makeLibrary()) { foundation::Bundle::setMain(device_.root() / "NoBundle.app"); }

  // The next launch: a new device object on the same data root and a new library on it.
  void relaunch() {
    device_.relaunch();
    library_ = makeLibrary();
  }

  void useBuilder() { library_->setEnvelopeBuilder(builder_); }
  // The server switches every device field off ("cfgfd" of the builder's imprint).
  void switchOffEverything() {
    useBuilder();
    builder_->imprint["cfgfd"] = "1000@0,0";
    OLConfigManager::shareInstance().updateServerConfig();
  }
  // Runs the work queue and the main queue until nothing is left.
  void drain() { device_->dispatch().runUntilIdle(); }
  // The arguments of each line logged with `format` (a message key, while no message bundle is loaded).
  std::vector<nlohmann::json> linesOf(const std::string& format) const {
    std::vector<nlohmann::json> arguments;
    for (const auto& line : logManager_.linesWithFormat(format)) arguments.push_back(line.arguments);
    return arguments;
  }
  std::vector<std::string> systemLines() const {
    std::lock_guard lock(systemLines_->mutex);
    return systemLines_->lines;
  }

  struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
  };

  std::shared_ptr<LibraryContext> makeLibrary() {
    auto library = std::make_shared<LibraryContext>(
        LibraryEnvironment{device_.shared(), [lines = systemLines_](std::string_view line) {
                             std::lock_guard lock(lines->mutex);
                             lines->lines.emplace_back(line);
                           }});
    LibraryContext::install(library);
    return library;
  }

  RecordingLogManager logManager_;
  device::testing::TemporaryDevice device_;
  const std::shared_ptr<Lines> systemLines_ = std::make_shared<Lines>();
  std::shared_ptr<LibraryContext> library_;
  const std::shared_ptr<RecordingEnvelopeBuilder> builder_ = std::make_shared<RecordingEnvelopeBuilder>();
  platform_testing::SharedStateGuard sharedState_;
};

}  // namespace olcommon::testing
