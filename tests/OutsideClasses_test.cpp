// The outside libraries the built app ships with, found by name as the client library finds them,
// and the log manager's message bundle among the app's resources.

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/objc/Registry.h"

namespace {

// The keys the client library's core resolves in the "OLCommonLog" table.
std::vector<std::string> coreMessageKeys() {
  std::vector<std::string> keys = {"common_init_error1", "common_init_warn1",         "common_init_warn2",
                                   "common_init_warn3",  "common_init_info1",         "common_init_debug1",
                                   "common_envelope_warn1", "common_slenvelope_error7", "common_slenvelope_error9",
                                   "common_deviceToken_error1"};
  auto numbered = [&](const std::string& stem, int from, int to) {
    for (int i = from; i <= to; ++i) keys.push_back(stem + std::to_string(i));
  };
  numbered("common_envelope_debug", 1, 9);
  numbered("common_envelope_error", 1, 10);
  numbered("common_slenvelope_debug", 2, 4);
  numbered("common_integrationtest_error", 1, 4);
  return keys;
}

class OutsideClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform library is built into the bundle's Frameworks folder: the bundle is two levels up.
    Dl_info library{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&foundation::Bundle::setMain), &library), 0);
    foundation::Bundle::setMain(std::filesystem::path(library.dli_fname).parent_path().parent_path());
  }

  device::testing::TemporaryDevice device_;
};

TEST_F(OutsideClassesTest, TheLogManagerWritesKeyedLinesWithTheTextsOfItsBundle) {
  for (const char* name : {"OLCommonLogManager", "Halvex", "Zidora"}) EXPECT_TRUE(objc::lookUpClass(name)) << name;

  std::optional<std::filesystem::path> path = foundation::Bundle::main().pathForResource("OLCommonLog", "bundle");
  ASSERT_TRUE(path);
  std::shared_ptr<foundation::Bundle> messages = foundation::Bundle::bundleWithPath(*path);
  ASSERT_TRUE(messages);
  for (const std::string& key : coreMessageKeys()) {
    EXPECT_NE(messages->localizedString(key, "OLCommonLog"), key) << key;
  }
  EXPECT_EQ(messages->localizedString("push_missing_key", "OLPushLog"), "push_missing_key");

  objc::performClassMethod("OLCommonLogManager", "registerOLCommonComponent:withPrefixName:withComponentVersion:",
                           {1, "OstrelCommon", "7.2.5"});
  ::testing::internal::CaptureStderr();
  objc::performClassMethod("OLCommonLogManager", "log:flag:context:file:function:line:tag:format:args:component:",
                           {true, 1, 0, "OLUtils.m", "+[OLUtils deviceToken]", 7, nullptr,
                            messages->localizedString("common_deviceToken_error1", "OLCommonLog"),
                            nlohmann::json::array({31}), 1});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "OstrelCommon error The stored push token is too short: 31 bytes.\n");
}

}  // namespace
