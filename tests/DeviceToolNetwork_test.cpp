// brenvik-device and the device's network: routes, trusted roots, presets and a routed lookup service.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/network/testing/LoopbackHTTPSServer.h"
#include "platform/network/testing/TestAuthority.h"
#include "tests/testing/DeviceToolTest.h"

namespace {
namespace fs = std::filesystem;
using device_tool_testing::DeviceToolTest;
using device_tool_testing::placesInOrder;
using device_tool_testing::ToolRun;

// Drives brenvik-device one command after another on the same device directory, so what one
// command stores (presets, routes, trusted roots) is what a later one reads and prints. The tests
// judge a command by its exit status and by the text it prints. Scripts and certificates are
// written beside the device directory and removed once the tool has read them. The last test also
// runs a local HTTPS server: its handlers are set, it is started, and its endpoint is routed and
// its root trusted before the launch that asks it for anything.
TEST_F(DeviceToolTest, APresetBringsUpTheOfferCardAndItsLinkIsOpened) {
  const fs::path script = device_.string() + ".script";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool opens it. The presets come ahead of the background and foreground pair, and
  // the tap comes last because it needs the card on screen.
  std::ofstream(script) << "preset set S.UpdateAlert.Enabled true\n"
                           "preset set S.UpdateAlert.GapLaunch 1\n"
                           "preset set S.UpdateAlert.Contents {\"mainTitle\": \"限时优惠\", \"actionTitle\": \"去看看\", "
                           "\"actionLink\": \"https://brenvik.test/offer\"}\n"
                           "background\n"
                           "foreground\n"
                           "tap 去看看\n";
  ToolRun run = tool("script '" + script.string() + "'");
  fs::remove(script);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("+0.0s  presented screen MCommonAlert, image Alert_Update, label \"限时优惠\""),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("openURL {\"opened\":true,\"options\":{},\"url\":\"https://brenvik.test/offer\"}\n"),
            std::string::npos)
      << run.output;

  // A separate command still lists the preset, so it outlives the script run that set it.
  ToolRun presets = tool("preset show");
  EXPECT_NE(presets.output.find("S.UpdateAlert.GapLaunch 1\n"), std::string::npos) << presets.output;
  ASSERT_EQ(tool("preset unset S.UpdateAlert.Enabled").status, 0);
  EXPECT_EQ(tool("preset show").output.find("S.UpdateAlert.Enabled"), std::string::npos);
}

TEST_F(DeviceToolTest, RoutesAndTrustedRootsAreKeptOnTheDevice) {
  // The store lookup fails unsent and says so in the device's log, which stays out of the output
  // unless asked for.
  ToolRun launch = tool("launch");
  EXPECT_EQ(launch.output.find("Network: "), std::string::npos) << launch.output;
  EXPECT_NE(tool("log").output.find("Network: no route to store-lookup.brenvik.test"), std::string::npos);
  launch = tool("--verbose launch");
  EXPECT_NE(launch.output.find("Network: no route to store-lookup.brenvik.test"), std::string::npos) << launch.output;

  const fs::path root = device_.string() + "-root.pem";
  // Only the certificate text is needed here, since no connection is made with it. The name given
  // is the one the listing prints after "CN = ".
  std::ofstream(root) << network::testing::TestAuthority("Tool Test Root").pem();
  // The quotes here and on the next route make * and the square brackets reach the tool as
  // written.
  ASSERT_EQ(tool("route '*' 127.0.0.1:8443").status, 0);
  ASSERT_EQ(tool("route store-lookup.brenvik.test '[::1]:9443'").status, 0);
  ASSERT_EQ(tool("trust '" + root.string() + "'").status, 0);
  // The file is gone before the listing is read, so the root shown below must come from what the
  // device itself keeps.
  fs::remove(root);
  ToolRun network = tool("network");
  ASSERT_EQ(network.status, 0) << network.output;
  // One unbroken string, so it also fixes the order: routes first, then trusted roots. It stops
  // before the digest, whose value the test leaves open.
  EXPECT_NE(network.output.find("route * -> 127.0.0.1:8443\n"
                                "route store-lookup.brenvik.test -> [::1]:9443\n"
                                "trusted CN = Tool Test Root  sha256 "),
            std::string::npos)
      << network.output;

  ASSERT_EQ(tool("route off store-lookup.brenvik.test").status, 0);
  EXPECT_EQ(tool("network").output.find("store-lookup"), std::string::npos);
  // Without a file name, "trust off" drops what is trusted and prints how many roots that was,
  // here the one added above.
  EXPECT_EQ(tool("trust off").output, "1 trusted root(s) off\n");
  EXPECT_NE(tool("network").output.find("\ntrusted none\n"), std::string::npos);
}

TEST_F(DeviceToolTest, BadNetworkAndPresetInputIsRefusedAndStoresNothing) {
  const fs::path junk = device_.string() + "-junk.pem";
  // The PEM markers are right and only the body is bad, so the refusal has to come from reading
  // the contents. The /nonexistent path in the list covers a file that cannot be opened.
  std::ofstream(junk) << "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
  // Most entries differ from a working command in one point: an address outside loopback, a host
  // name in place of an address, no port, a space in the host, a route never set, an extra
  // argument, broken JSON, or a value left out.
  const std::string bad[] = {"route x.test 10.0.0.1:80", "route x.test localhost:80", "route x.test 127.0.0.1",
                             "route 'a b' 127.0.0.1:80", "route off nothing.test", "route off a b",
                             "trust '" + junk.string() + "'", "trust /nonexistent/root.pem",
                             "preset set X '{bad'", "preset set X", "preset unset missing", "preset"};
  for (const std::string& arguments : bad) {
    SCOPED_TRACE(arguments);
    ToolRun run = tool(arguments);
    // Status 2 together with the tool's own message prefix tells a refusal from a crash or some
    // other failure.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("brenvik-device: "), std::string::npos) << run.output;
  }
  fs::remove(junk);
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // check. It runs after the whole list and shows that no refused command left a route or a root
  // behind.
  EXPECT_EQ(tool("network").output.rfind("route none: no request leaves the device\ntrusted none\nconnection wifi\n", 0), 0u);
  ASSERT_EQ(tool("network none").status, 0);
  EXPECT_NE(tool("network").output.find("connection none\ninterface lo0 inet 127.0.0.1"), std::string::npos);
  EXPECT_EQ(tool("preset show").output, "no presets\n");
}

// A lookup server of our own, reached through a route and a trusted root: the preset's app shows
// under the Settings header, and tapping it opens its store page.
TEST_F(DeviceToolTest, APresetAndARoutedLookupServiceShowTheFeaturedApps) {
  // The host name given here, the one routed below and the one in the icon's URL have to stay the
  // same.
  network::testing::LoopbackHTTPSServer https({"featured-lookup.brenvik.test"});
  // The reply names the app 商店名 while the preset names it 精选应用, so the label checked later shows
  // that the preset's name is the one drawn. The extra pair of braces makes "results" an array
  // holding one object.
  https.server().Get("/lookup", [](const httplib::Request& request, httplib::Response& response) {
    const std::string icon = "https://featured-lookup.brenvik.test/icon.png";
    response.set_content(nlohmann::json{{"results", {{{"trackId", 1623049871}, {"trackName", "商店名"},
                                                      {"artworkUrl100", icon}}}},
                                        {"asked", request.target}}
                             .dump(),
                         "application/json");
  });
  // Three bytes of text stand in for a picture, which is enough because the test compares only the
  // image's URL in the printed screen.
  https.server().Get("/icon.png", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("png", "image/png");
  });
  https.start();
  const fs::path root = device_.string() + "-root.pem";
  std::ofstream(root) << https.authority().pem();
  ASSERT_EQ(tool("route featured-lookup.brenvik.test " + https.endpoint()).status, 0);
  ASSERT_EQ(tool("trust '" + root.string() + "'").status, 0);
  fs::remove(root);
  ASSERT_EQ(tool("safari enable all").status, 0);

  ASSERT_EQ(runScript("preset set S.Ad.settingsFeaturedApps {\"apps\": [\"1623049871\"], \"rowHeight\": 60, "
                      "\"1623049871\": {\"zh-Hans\": \"精选应用\"}}\n"
                      "tap 退下\n")
                .status,
            0);

  // The launch looks the apps up; the tab drawn after it shows them in the screen its tap prints.
  ToolRun settings = tool("tap Setting_TabBar");
  ASSERT_EQ(settings.status, 0) << settings.output;
  // The expected screen is cut in two around the version number, so the test does not depend on
  // its value.
  const std::string featured = "screen BVSettingViewController\n"
                               "  table\n"
                               "    image Logo\n"
                               "    label \"Version ";
  // Starts with the quote that closes the version label. The indentation matters: the deeper "row
  // 0.0" belongs to the table inside the header, the last one to the Settings table itself.
  const std::string row = "\"\n"
                          "    table\n"
                          "      row 0.0\n"
                          "        image https://featured-lookup.brenvik.test/icon.png\n"
                          "        label \"精选应用\"\n"
                          "    row 0.0\n";
  const std::vector<size_t> shown = placesInOrder(settings.output, {featured, row});
  // A piece that was not found is reported as npos, so a count of zero means that both were there.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string::npos), 0) << settings.output;

  ToolRun run = runScript("tap Setting_TabBar\ntap 精选应用\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // The header is looked for after the store entry, so the Settings screen drawn by the first tap
  // cannot satisfy it; the screen has to be drawn again after the app's row was tapped, with that
  // row selected.
  const std::vector<size_t> places =
      placesInOrder(run.output, {R"(app-store {"appID":"1623049871","inApp":true})", featured, "      row 0.0 selected\n"});
  EXPECT_EQ(std::count(places.begin(), places.end(), std::string::npos), 0) << run.output;
}

}  // namespace
