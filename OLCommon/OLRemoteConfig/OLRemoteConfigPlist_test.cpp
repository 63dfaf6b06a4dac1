// Defaults from property-list files of the main bundle.
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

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

// One entry for each kind of value the defaults must carry over, and a key that starts with a
// digit to show that names are not checked on this path.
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
  // Raw data has no JSON form of its own; the two bytes "hi" are expected to come out as the
  // base64 text "aGk=".
  plist_dict_set_item(dict, "blob", plist_new_data("hi", 2));
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(dict, &bytes, &length);
  // The length is passed because the binary form may contain zero bytes, at which a plain C string
  // would end. The copy lets the library's buffer be freed at once.
  std::string data(bytes, length);
  std::free(bytes);
  // Frees the items too, as the dictionary took ownership of them when they were set.
  plist_free(dict);
  return data;
}

// The XML file of one dictionary {"n": <integer>text</integer>}.
std::string integerPlist(const std::string& text) {
  // The number goes in as text, so a test can write values that no C++ integer type could hold.
  return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>n</key><integer>)" + text +
         "</integer></dict></plist>";
}

// The binary form of an XML property list.
std::string toBinary(const std::string& xml) {
  // Stays null when the XML cannot be parsed; the lines below then produce an empty string.
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
  char* bytes = nullptr;
  std::uint32_t length = 0;
  if (root) plist_to_bin(root, &bytes, &length);
  std::string data(bytes ? bytes : "", bytes ? length : 0);
  std::free(bytes);
  plist_free(root);
  return data;
}

class OLRemoteConfigPlistTest : public testing::LibraryTest {
 protected:
  // Makes a temporary directory the main bundle, with the Info.json and the Resources directory
  // that the lookups need. Files added later through resource() are found by name.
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
  // The first 200 characters end inside the dictionary, before any closing tag of the document.
  resource("Damaged.plist", std::string(kXML).substr(0, 200));
  // Well formed, but its root is an array, and defaults need a dictionary.
  resource("Array.plist", R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)");
  // Begins with the signature of the binary form and goes on with text, so recognising the
  // signature is not enough to accept the file.
  resource("Plain.plist", "bplist00 but not really");
  const nlohmann::json xmlDefaults = {{"color", "blue"}, {"size", -3}, {"ratio", 0.5}, {"on", true},
                                      {"list", {"a", 2}}, {"9-not-a-key", "kept: plist defaults skip the key check"}};
  struct Case {
    std::string name;
    nlohmann::json expected;  // the defaults after the call, which start as {"before": 1}
  };
  // A name works with or without its extension. The last case names a file that does exist,
  // outside Resources and not a property list, and it must change nothing.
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
    // Each case starts from a known value, so defaults left alone can be told from defaults that
    // were emptied or kept from the previous case.
    config->setDefaults({{"before", 1}});
    OLRemoteConfig::sharedSetDefaultsFromPlistFileName(c.name);
    EXPECT_EQ(config->defaultsConfigDic(), c.expected);
    EXPECT_EQ(OLRemoteConfigStore::shareInstance().getDefaultsConfig(), c.expected) << "and stored";
  }
  // A missing file also leaves a line in the system log, so the unchanged defaults can be
  // explained.
  EXPECT_THAT(systemLines(), ::testing::Contains(::testing::HasSubstr("no property list Missing in the main bundle")));
}

TEST_F(OLRemoteConfigPlistTest, IntegersReadAsTheirValueOverTheWhole64BitRangeAndAFileBeyondItIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    nlohmann::json expected;  // the defaults after the call, which start as {"before": 1}
  };
  const nlohmann::json refused = {{"before", 1}};
  // The edges of both 64-bit ranges and the first value past each. 9223372036854775808 no longer
  // fits a signed integer and has to arrive unsigned, while 18446744073709551616 fits neither
  // type, so the whole file is refused and the earlier defaults stay.
  const Case cases[] = {
      {"INT64_MAX", "9223372036854775807", {{"n", INT64_MAX}}},
      {"INT64_MAX + 1", "9223372036854775808", {{"n", std::uint64_t{9223372036854775808u}}}},
      {"UINT64_MAX", "18446744073709551615", {{"n", UINT64_MAX}}},
      {"negative", "-5", {{"n", -5}}},
      {"INT64_MIN", "-9223372036854775808", {{"n", INT64_MIN}}},
      {"beyond UINT64_MAX", "18446744073709551616", refused},
      {"far beyond UINT64_MAX", "99999999999999999999999", refused},
      {"below INT64_MIN", "-9223372036854775809", refused},
  };
  std::shared_ptr<OLRemoteConfig> config = OLRemoteConfig::remoteConfig();
  for (const Case& c : cases) {
    const std::string xml = integerPlist(c.text);
    // The binary form is made from the same XML, so both forms must give the same number.
    for (const auto& [form, bytes] : {std::pair{"XML", xml}, std::pair{"binary", toBinary(xml)}}) {
      // A binary file holds 64 bits at most: what is beyond is cut when it is made.
      if (c.expected == refused && std::string(form) == "binary") continue;
      SCOPED_TRACE(std::string(c.name) + " in " + form);
      resource("Integer.plist", bytes);
      config->setDefaults({{"before", 1}});
      OLRemoteConfig::sharedSetDefaultsFromPlistFileName("Integer");
      EXPECT_EQ(config->defaultsConfigDic(), c.expected);
      // The JSON library compares a signed with an unsigned number after a cast, so -1 would equal
      // UINT64_MAX. The written text differs, "-1" against "18446744073709551615", and shows a
      // lost sign.
      EXPECT_EQ(config->defaultsConfigDic().dump(), c.expected.dump()) << "the sign is kept";
      // With nothing stored, the fallback is written as "null", so the comparison fails cleanly
      // and no empty optional is dereferenced.
      EXPECT_EQ(OLRemoteConfigStore::shareInstance().getDefaultsConfig().value_or(nullptr).dump(), c.expected.dump())
          << "and stored";
    }
  }
}

}  // namespace
}  // namespace olcommon
