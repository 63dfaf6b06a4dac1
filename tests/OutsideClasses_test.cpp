// The outside libraries the built app ships with, found by name as the client library finds them,
// and the log manager's message bundle among the app's resources, with a text for every key the
// library logs.

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/Files.h"
#include "platform/objc/Registry.h"

namespace {

namespace fs = std::filesystem;

// Every message key written in the client library's sources (tests aside), by the table that
// resolves it: push keys in "OLPushLog", the others in "OLCommonLog".
std::map<std::string, std::set<std::string>> loggedMessageKeys() {
  static const std::regex key(R"re("((common|analytics|push)_[A-Za-z]+_(error|warn|info|debug)[0-9]+)")re");
  std::map<std::string, std::set<std::string>> keys;
  const fs::path root = foundation::besideExecutable(BRENVIK_SOURCE_ROOT);
  for (const char* library : {"OLCommon", "OLAnalytics", "Notivo"}) {
    if (!fs::is_directory(root / library)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / library)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name.ends_with("_test.cpp") ||
          entry.path().string().find("/testing/") != std::string::npos) {
        continue;
      }
      if (!name.ends_with(".cpp") && !name.ends_with(".h")) continue;
      const std::string text = foundation::readFile(entry.path()).value_or("");
      for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
        keys[(*it)[2] == "push" ? "OLPushLog" : "OLCommonLog"].insert((*it)[1]);
      }
    }
  }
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
  const std::map<std::string, std::set<std::string>> logged = loggedMessageKeys();
  ASSERT_TRUE(logged.contains("OLCommonLog")) << "no source read below " << BRENVIK_SOURCE_ROOT;
  EXPECT_GT(logged.at("OLCommonLog").size(), 40u);
  for (const auto& [table, keys] : logged) {
    for (const std::string& key : keys) EXPECT_NE(messages->localizedString(key, table), key) << table << ": " << key;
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
