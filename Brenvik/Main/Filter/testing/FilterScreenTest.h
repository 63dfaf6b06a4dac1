#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "Brenvik/Main/TabBar/BaseNavigationVC.h"
#include "Brenvik/Main/testing/AppScreenTest.h"
#include "Brenvik/Util/BlockExtenionType.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/RuleMerge.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "Brenvik/Util/UD.h"
#include "platform/foundation/Files.h"
#include "platform/mmkv/MMKV.h"
#include "platform/safari/SafariSettings.h"
#include "platform/ui/Renderer.h"

namespace brenvik::testing {

// The rule the user's block list holds for `domain`.
inline std::string blockRule(const std::string& domain) {
  return R"({"action":{"type":"block"},"trigger":{"if-domain":["*)" + domain + R"("],"url-filter":".*"}})";
}

// A Filter screen in one of the app's navigation controllers, on a device whose rules directory
// holds a one-rule list for every list key and the ignore list.
class FilterScreenTest : public AppScreenTest {
 protected:
  void showInNavigation(std::shared_ptr<ui::ViewController> root) {
    navigation_ = std::make_shared<BaseNavigationVC>(std::move(root));
    show(navigation_);
  }

  static std::shared_ptr<mmkv::MMKV> store() { return UD::store(); }

  std::filesystem::path rules() const {
    std::filesystem::path directory = *rulesDirectoryURL();
    foundation::createDirectory(directory);
    return directory;
  }
  void writeRules(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(foundation::writeFileAtomically(rules() / name, bytes));
  }
  std::optional<std::string> readRules(const std::string& name) const { return foundation::readFile(rules() / name); }
  std::optional<std::string> output(BlockExtenionType kind) const {
    return readRules(std::string(outputFileName(kind)));
  }

  // One rule whose filter names the list it comes from.
  static std::string ruleOf(std::string_view key) {
    return R"({"trigger":{"url-filter":")" + std::string(key) + R"(\\.example"},"action":{"type":"block"}})";
  }
  void writeLists() const {
    for (std::string_view key : kAllListKeys) {
      if (key == kAllowListKey || key == kBlockListKey) continue;
      writeRules(listFileName(key), "[" + ruleOf(key) + "]");
    }
    writeRules(kIgnoreListFileName, "[" + ruleOf("ignore") + "]");
  }

  std::optional<safari::ContentBlockerStatus> blocker(BlockExtenionType kind) const {
    return safari::SafariSettings(*device_).contentBlocker(std::string(extensionBundleIdentifier(kind)));
  }
  std::optional<std::string> loadedRules(BlockExtenionType kind) const {
    return safari::SafariSettings(*device_).loadedRules(std::string(extensionBundleIdentifier(kind)));
  }

  // The progress display's line on screen ("progress [success] \"处理完成\""), or "".
  static std::string progressLine() {
    std::istringstream screen(ui::renderScreen());
    for (std::string line; std::getline(screen, line);) {
      if (size_t start = line.find("progress ["); start != std::string::npos) return line.substr(start);
    }
    return "";
  }

  void setSystemVersion(const std::string& version) {
    device::Description description = device_->description();
    description.osVersion = version;
    device_->setDescription(description);
  }
  // Before anything opens the app-group suite or the rules directory.
  void removeAppGroupContainer() {
    device::Description description = device_->description();
    description.hasAppGroupContainer = false;
    device_->setDescription(description);
  }
  // Before anything opens the settings store: its directory cannot be made.
  void breakSettingsStore() {
    std::filesystem::remove_all(device_->libraryPath());
    ASSERT_TRUE(foundation::writeFile(device_->libraryPath(), "not a directory"));
    ASSERT_EQ(UD::store(), nullptr);
  }

  std::shared_ptr<BaseNavigationVC> navigation_;
};

}  // namespace brenvik::testing
