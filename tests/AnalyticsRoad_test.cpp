// What the app reports about its use, as a person uses it: pages and a click through Track, a
// session that ends when the person leaves, kept in ua.db until the report reaches the service.
// The device tool shows the same store without launching the app.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brenvik/AppDelegate.h"
#include "Brenvik/Main/Stat/Track/Track.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLCommon/testing/Collector.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/safari/SafariSettings.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "tests/testing/DeviceToolTest.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AnalyticsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform library is built into the bundle's Frameworks folder: the bundle is two levels up.
    Dl_info library{};
    // dladdr gives 0 when no loaded object holds the address. The fatal assertion then ends SetUp
    // before dli_fname is read, and the test body does not run.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&foundation::Bundle::setMain), &library), 0);
    foundation::Bundle::setMain(std::filesystem::path(library.dli_fname).parent_path().parent_path());
  }
  void runFor(double seconds) { device_->dispatch().runFor(seconds); }
  // A person opens the app, closes the guide, turns the ad list on, stays `beforePage` seconds,
  // looks at the settings page for 4 seconds and leaves.
  void useTheAppOnce(double beforePage) {
    safari::SafariSettings(*device_).setAllEnabled(true);
    ui::Application& app = ui::Application::shared();
    app.launch(std::make_shared<brenvik::AppDelegate>());
    // Work queued by the launch has to finish first, since the taps below need the guide on
    // screen.
    device_->dispatch().runUntilIdle();
    ui::driver::tap("退下");
    ui::driver::toggle("拦截广告");
    // The clock is virtual, so nothing really waits. These seconds count towards the session but
    // not towards the page, which starts with the trackPage call below.
    runFor(beforePage);
    brenvik::Track::trackPage(brenvik::TrackPage::settings, true);
    runFor(4);
    brenvik::Track::trackPage(brenvik::TrackPage::settings, false);
    app.enterBackground();
    // Leaving the app queues work as well; the tests look at the store and the collected requests
    // right after this returns.
    device_->dispatch().runUntilIdle();
  }

  // Members are destroyed in reverse order, so sharedState_ goes first, while device_ still
  // exists.
  device::testing::TemporaryDevice device_;
  platform_testing::SharedStateGuard sharedState_;
};

TEST_F(AnalyticsRoadTest, PagesAndAClickOfOneSessionAreStoredWhenThePersonLeaves) {
  useTheAppOnce(3);

  device_.relaunch();  // the next launch reads what the last one stored
  olanalytics::OLUaDB& store = olanalytics::OLUaDB::sharedInstance();
  const olanalytics::StoreRows sessions = store.loadSdTable("").value();
  ASSERT_EQ(sessions.size(), 1u);
  // The page column holds JSON as text, so it is parsed before its entries can be compared.
  const nlohmann::json pages = nlohmann::json::parse(sessions[0]["page"].get<std::string>());
  ASSERT_EQ(pages.size(), 1u) << pages;
  EXPECT_EQ(pages[0]["page_name"], "设置页");
  // Milliseconds between the two trackPage calls: the 4 seconds that useTheAppOnce spends on the
  // settings page.
  EXPECT_EQ(pages[0]["duration"], 4000);
  EXPECT_EQ(pages[0]["type"], 1);
  // Both times are stored as text in milliseconds. 3 seconds before the page and 4 on it make
  // 7000, so launching, tapping and toggling must add no virtual time.
  EXPECT_EQ(std::stoll(sessions[0]["end_time"].get<std::string>()) - std::stoll(sessions[0]["start_time"].get<std::string>()),
            7000);

  // Events are looked up by the id of the session read above, which shows that the click was
  // stored under that same session.
  const olanalytics::StoreRows events = store.loadEtTable(sessions[0]["sessionId"]).value();
  ASSERT_EQ(events.size(), 1u);
  const nlohmann::json click = nlohmann::json::parse(events[0]["context"].get<std::string>());
  // The event's name appears twice: as the value of "id", and as the key under which the clicked
  // item, "block_ads", is found.
  EXPECT_EQ(click["id"], "homePageClickEvent");
  EXPECT_EQ(click["homePageClickEvent"], "block_ads");
  EXPECT_EQ(events[0]["type"], "ekv");
}

TEST_F(AnalyticsRoadTest, TheSessionsReportReachesTheServiceAndLeavesTheStore) {
  olcommon::testing::Collector collector;
  // The collector has to serve the device before the app is used, because the report goes out
  // during useTheAppOnce.
  collector.serveOnDevice(*device_);
  useTheAppOnce(0);

  std::vector<nlohmann::json> reports;
  for (const olcommon::testing::CollectedRequest& request : collector.requests()) {
    // Picks the analytics reports by content type; a request without the header reads as an empty
    // text and is passed over like other kinds.
    if (!request.header("Content-Type").value_or("").starts_with("ut/a")) continue;
    ASSERT_TRUE(request.envelope && request.envelope.value().sound()) << olcommon::testing::describeRequest(request);
    reports.push_back(request.envelope.value().json()["analytics"]);
  }
  ASSERT_EQ(reports.size(), 1u) << "one report, as the person leaves";
  const nlohmann::json& session = reports[0]["sessions"].at(0);
  const std::string sid = session["id"];
  ASSERT_EQ(reports[0]["ekv"].size(), 1u);
  // Each ekv entry maps a session id to a list of events. Looking the click up by the id taken
  // from "sessions" checks that the two parts of the report agree.
  const nlohmann::json& click = reports[0]["ekv"][0][sid].at(0);
  EXPECT_EQ(click["id"], "homePageClickEvent");
  EXPECT_EQ(click["homePageClickEvent"], "block_ads");
  EXPECT_EQ(session["pages"].at(0)["page_name"], "设置页");
  EXPECT_EQ(session["$page_num"], 1);

  olanalytics::OLUaDB& store = olanalytics::OLUaDB::sharedInstance();
  // Read in the same launch, with no relaunch between: a delivered report must already have
  // removed both its event rows and its session.
  EXPECT_EQ(store.rowCountInTable(olanalytics::OLUaDB::kEventTable).value(), 0);
  EXPECT_EQ(store.loadSdTable("").value().size(), 0u) << "no closed session left";
}

using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;

// A file that cannot be opened gives an empty string, so a store without a "-wal" file beside it
// can be read the same way.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DeviceToolTest, ALaunchAToggleAndLeavingLeaveAClosedSessionAndTheClickInUaDB) {
  EXPECT_EQ(tool("analytics").output, "(no ua.db)\n");
  ASSERT_EQ(tool("safari enable all").status, 0);
  ToolRun used = runScript("tap 退下\ntoggle 拦截广告\n");
  ASSERT_EQ(used.status, 0) << used.output;

  ToolRun shown = tool("analytics");
  ASSERT_EQ(shown.status, 0) << shown.output;
  EXPECT_THAT(shown.output, HasSubstr("ua.db: 1 session, 1 event, 0 errors\n")) << shown.output;
  EXPECT_THAT(shown.output, Not(HasSubstr("end open"))) << "the person left: the session is closed";
  EXPECT_THAT(shown.output, HasSubstr(R"("homePageClickEvent":"block_ads","id":"homePageClickEvent")")) << shown.output;
  const std::filesystem::path store = device_ / "Sandbox" / "Library" / ".ostrel" / "ua.db";
  // SQLite may still hold recent writes in the "-wal" file, so the plain text is looked for in
  // both files.
  EXPECT_THAT(fileBytes(store) + fileBytes(store.string() + "-wal"), Not(HasSubstr("block_ads")))
      << "the store holds the click encrypted";
}

}  // namespace
