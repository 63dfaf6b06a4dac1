// Defaults from property-list files of the main bundle.
#include <plist/plist.h>

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace olcommon {
namespace {

constexpr const char* kXML = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>color</key><string>blue</string>
  <key>size</key><integer>-3</integer>
  <key>ratio</key><real>0.5</real>
  <key>on</key><true/>
  <key>list</key><array><string>a</string><integer>2</integer></array>
  <key>9-not-a-key</key><string>kept: plist defaults skip the key check</string>
</dict>
</plist>
)";

// The same dictionary in the binary form.
std::string binaryPlist() {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "color", plist_new_string("green"));
  plist_dict_set_item(dict, "blob", plist_new_data("hi", 2));
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(dict, &bytes, &length);
  std::string data(bytes, length);
  std::free(bytes);
  plist_free(dict);
  return data;
}

class OLRemoteConfigPlistTest : public testing::LibraryTest {
 protected:
  OLRemoteConfigPlistTest() {
    foundation::createDirectory(bundle_ / "Resources");
    EXPECT_TRUE(foundation::writeFileAtomically(bundle_ / "Info.json", R"({"CFBundleShortVersionString": "1.0"})"));
    foundation::Bundle::setMain(bundle_.path());
  }
  void resource(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(foundation::writeFileAtomically(bundle_ / "Resources" / name, bytes));
  }

  foundation::testing::TemporaryDirectory bundle_;
};

TEST_F(OLRemoteConfigPlistTest, XMLAndBinaryFilesSetTheDefaultsAndDamagedOrMissingOnesNothing) {
  resource("Defaults.plist", kXML);
  resource("Binary.plist", binaryPlist());
  resource("Damaged.plist", std::string(kXML).substr(0, 200));
  resource("Array.plist", R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)");
  resource("Plain.plist", "bplist00 but not really");
  const nlohmann::json xmlDefaults = {{"color", "blue"}, {"size", -3}, {"ratio", 0.5}, {"on", true},
                                      {"list", {"a", 2}}, {"9-not-a-key", "kept: plist defaults skip the key check"}};
  struct Case {
    std::string name;
    nlohmann::json expected;  // the defaults after the call, which start as {"before": 1}
  };
  const Case cases[] = {
      {"Defaults", xmlDefaults},
      {"Defaults.plist", xmlDefaults},
      {"Binary", {{"color", "green"}, {"blob", "aGk="}}},
      {"Damaged", {{"before", 1}}},
      {"Array", {{"before", 1}}},
      {"Plain", {{"before", 1}}},
      {"Missing", {{"before", 1}}},
      {"../Info.json", {{"before", 1}}},
  };
  std::shared_ptr<OLRemoteConfig> config = OLRemoteConfig::remoteConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config->setDefaults({{"before", 1}});
    OLRemoteConfig::sharedSetDefaultsFromPlistFileName(c.name);
    EXPECT_EQ(config->defaultsConfigDic(), c.expected);
    EXPECT_EQ(OLRemoteConfigStore::shareInstance().getDefaultsConfig(), c.expected) << "and stored";
  }
  EXPECT_THAT(systemLines(), ::testing::Contains(::testing::HasSubstr("no property list Missing in the main bundle")));
}

}  // namespace
}  // namespace olcommon
