/*
 * Checks version comparison, link validation and the values read from the current device and the
 * main bundle. The version and link tests loop over tables of inputs with expected answers, and a
 * failing row prints its inputs. The device and bundle tests first install a temporary device or
 * bundle, because the functions under test take no arguments and answer from whatever is current.
 */
#include "platform/Hollin/Util.h"

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace hollin {
namespace {

// `newer` is the expected answer to whether the store version is greater than the current one, so
// equal versions expect false.
struct VersionCase {
  const char* appStoreV;
  const char* currentV;
  bool newer;
};

TEST(UtilCompareVersions, FollowsDottedNumericOrder) {
  // "1.10" beats "1.9" because the second pieces compare as 10 and 9. "2.1" equals "2.1.0": the
  // exhausted side yields an empty piece, which is also what "0" becomes without its leading
  // zeros. A current version of "0.0" accepts even "garbage", but the empty store version is
  // refused before that rule applies. The longest numbers would not fit a 64-bit integer and still
  // compare exactly, since they stay text.
  const VersionCase cases[] = {
      {"1.0", "0.0", true},
      {"0.0", "0.0", true},
      {"0.0.1", "0.0", true},
      {"garbage", "0.0", true},
      {"", "0.0", false},
      {"", "1.0", false},
      {"", "", false},
      {"1.0", "", true},
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"2.1.0", "2.1.0", false},
      {"2.1", "2.1.0", false},
      {"2.1.0", "2.1", false},
      {"2.1.1", "2.1", true},
      {"2.1", "2.1.1", false},
      {"3", "2.9.9", true},
      {"1.02", "1.2", false},
      {"1.2b", "1.2a", false},
      {"1.3b", "1.2", true},
      {"1.x", "1.0", false},
      {"v2.0", "1.0", false},
      {" 2.0\n", "1.0", true},
      {"1.99999999999999999999999", "1.99999999999999999999998", true},
      {"100000000000000000000000", "99999999999999999999999", true},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(Util::compareVersions(c.appStoreV, c.currentV), c.newer)
        << "\"" << c.appStoreV << "\" vs \"" << c.currentV << "\"";
  }
}

struct LinkCase {
  const char* text;
  bool valid;
};

TEST(UtilIsUrlValid, AcceptsLinksAndHostNamesOnly) {
  // Several rows sit just past a limit: port 65536 is one above the largest, and 256 one above the
  // largest address byte. A numeric last label is refused in "example.123" but accepted in the
  // full address 192.168.1.1. Non-ASCII bytes fail in host and path alike, while the "xn--"
  // spelling passes.
  const LinkCase cases[] = {
      {"example.com", true},
      {"Example.COM", true},
      {"sub.example.co.uk", true},
      {"http://example.com", true},
      {"HTTPS://example.com/path?q=1#top", true},
      {"example.com:8080/x", true},
      {"my-site.example.org", true},
      {"xn--fiqs8s.xn--fiqz9s", true},
      {"192.168.1.1", true},
      {"", false},
      {"example", false},
      {"localhost", false},
      {"example.c", false},
      {"example.123", false},
      {"example .com", false},
      {" example.com", false},
      {"example.com/a b", false},
      {"-example.com", false},
      {"example-.com", false},
      {"example..com", false},
      {".example.com", false},
      {"example.com.", false},
      {"ftp://example.com", false},
      {"javascript:alert(1)", false},
      {"http://", false},
      {"example.com:0", false},
      {"example.com:65536", false},
      {"example.com:", false},
      {"256.1.1.1", false},
      {"\xe4\xbe\x8b\xe5\xad\x90.com", false},
      {"example.com/\xe4\xbe\x8b", false},
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(Util::isUrlValid(c.text), c.valid) << "\"" << c.text << "\"";
  }
}

TEST(UtilIsUrlValid, RefusesOverlongInput) {
  // A DNS label holds at most 63 characters, so one more "a" makes the host invalid. The last link
  // has a valid host and fails by its length, 12 + 4096 characters.
  std::string label(63, 'a');
  EXPECT_TRUE(Util::isUrlValid(label + ".com"));
  EXPECT_FALSE(Util::isUrlValid(label + "a.com"));
  EXPECT_FALSE(Util::isUrlValid("example.com/" + std::string(4096, 'x')));
}

TEST(UtilDevice, AnswersFromTheDeviceDescription) {
  device::Description phone;
  device::Description pad;
  pad.idiom = device::Idiom::pad;
  pad.screenSize = {1024, 1366};
  pad.languageCode = "en-GB";
  pad.regionCode = "GB";
  for (const device::Description& description : {phone, pad}) {
    // Made inside the loop, so each description gets its own device, gone before the next round.
    device::testing::TemporaryDevice device(device::Device::ClockKind::virtualTime, description);
    EXPECT_EQ(Util::isIPad(), description.idiom == device::Idiom::pad);
    EXPECT_EQ(Util::deviceWidth(), description.screenSize.width);
    EXPECT_EQ(Util::deviceHeight(), description.screenSize.height);
    EXPECT_EQ(Util::languageCode(), description.languageCode);
    EXPECT_EQ(Util::countryCode(), description.regionCode);
    EXPECT_EQ(Util::libraryPath(), device->libraryPath());
  }
}

TEST(UtilBundle, VersionAndNameComeFromTheMainBundle) {
  device::testing::TemporaryDevice device;
  foundation::testing::TemporaryDirectory described;
  foundation::testing::TemporaryDirectory bare;
  // The two names differ, so the test shows that the display name is preferred. Without this file
  // the expectations below would mean nothing, hence the assertion.
  ASSERT_TRUE(foundation::writeFileAtomically(
      described.path() / "Info.json",
      R"({"CFBundleShortVersionString": "2.1.0", "CFBundleDisplayName": "Brenvik", "CFBundleName": "x"})"));

  foundation::Bundle::setMain(described.path());
  EXPECT_EQ(Util::appVersion(), "2.1.0");
  EXPECT_EQ(Util::appName(), "Brenvik");

  // A directory without Info.json gives empty strings, and nothing lingers from the bundle set
  // before.
  foundation::Bundle::setMain(bare.path());
  EXPECT_EQ(Util::appVersion(), "");
  EXPECT_EQ(Util::appName(), "");
}

}  // namespace
}  // namespace hollin
