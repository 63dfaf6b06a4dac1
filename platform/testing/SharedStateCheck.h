#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/OLCommonLog/OLCommonLogManager.h"
#include "platform/objc/RuntimeSnapshot.h"
#include "platform/ui/Application.h"

namespace platform_testing {

// Fails a test that leaves behind what the tests of one process share (SharedStateGuard.h): the
// shared application launched or showing windows, the object runtime's classes or methods
// changed, the log manager's components or levels changed. A test that leaves them behind passes
// alone and fails another test, or itself when repeated, in some orders.
class SharedStateCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    runtime_ = objc::RuntimeSnapshot::take();
    logComponents_ = olcommonlog::ComponentsSnapshot::take();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const ui::Application& application = ui::Application::shared();
    std::string left;
    if (application.delegate() || application.applicationState() != ui::ApplicationState::inactive ||
        !application.windows().empty() || application.backgroundTaskCount() > 0) {
      left += " the shared application launched;";
    }
    if (!(objc::RuntimeSnapshot::take() == runtime_)) left += " classes or methods of the object runtime;";
    if (!(olcommonlog::ComponentsSnapshot::take() == logComponents_)) left += " log components or levels;";
    if (!left.empty()) {
      ADD_FAILURE() << "the test left behind" << left
                    << " give its fixture a platform_testing::SharedStateGuard, after its device, to put them back";
    }
  }

 private:
  std::optional<objc::RuntimeSnapshot> runtime_;
  std::optional<olcommonlog::ComponentsSnapshot> logComponents_;
};

}  // namespace platform_testing
