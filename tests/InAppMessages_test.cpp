// In-app messages on a device, as the app would ask for them (it asks for none itself): a launch
// message saved with its picture, shown at the next start and skipped; a card shown, clicked and
// closed. The message service and the picture host are the collector; each count reaches it once.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brenvik/AppDelegate.h"
#include "Notivo/InApp/OLPDBManager.h"
#include "Notivo/InApp/OLPDownloadManager.h"
#include "OLCommon/testing/Collector.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/objc/Registry.h"
#include "platform/safari/SafariSettings.h"
#include "platform/testing/SharedStateGuard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"
#include "tests/testing/DeviceToolTest.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Plays the message service and the picture host through a collector and checks in-app messages
// from request to statistics report. Answers are set before the launch, the push library is then
// called by selector, the device's dispatch queue is run, and the rendered screen and collected
// reports are compared. The first fixture runs the app inside the test process; the second repeats
// the card through brenvik-device. Answers are chosen by path, so the host here appears just in
// image addresses.
constexpr const char* kPictures = "https://pics.ostrel.brenvik.test";

olcommon::testing::Answer jsonAnswer(const nlohmann::json& body) {
  return {.status = 200, .contentType = "application/json", .body = body.dump()};
}

// The dates run from 2000 to 2099 so that the message is current whenever the test runs. Type 0 is
// used below for the launch message and 2 for cards; what a tap does comes with the image.
nlohmann::json message(const std::string& id, int type, const nlohmann::json& image) {
  return {{"msg_id", id},
          {"msg_type", type},
          {"policy", {{"show_type", 0}, {"show_times", 0}, {"start_time", "2000-01-01 00:00:00"},
                      {"expire_time", "2099-01-01 00:00:00"}}},
          {"msg_info", {{"display_button", 1}, {"image", image}}}};
}

class InAppMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform library is built into the bundle's Frameworks folder: the bundle is two levels up.
    Dl_info library{};
    // dladdr finds the file that a code address was loaded from, and returns 0 on failure. From
    // .../Frameworks/<library>, the first parent is Frameworks and the second is the bundle.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&foundation::Bundle::setMain), &library), 0);
    foundation::Bundle::setMain(std::filesystem::path(library.dli_fname).parent_path().parent_path());
    collector_.serveOnDevice(*device_);
    // Set for each test in this fixture, so that the service accepts the counters.
    collector_.answerPath("/admsg/v2/stats", jsonAnswer({{"success", "ok"}}));
  }
  void launchApp() {
    // Turned on before the launch, so that the guide for switched-off blockers does not take the
    // screen.
    safari::SafariSettings(*device_).setAllEnabled(true);
    ui::Application::shared().launch(std::make_shared<brenvik::AppDelegate>());
    device_->dispatch().runUntilIdle();
  }
  // What the app would call of the push library, by class name.
  static void askPushLibrary(const std::string& selector, const objc::Arguments& arguments = {}) {
    objc::lookUpClass("Notivo")->perform(selector, arguments);
  }
  void servePicture(const std::string& name) {
    // The body is no real image, only text that differs for each picture.
    collector_.answerPath("/" + name, {.status = 200, .contentType = "image/png", .body = "PNG " + name});
  }
  // The statistics reports the service received for a message, each as "name=value" counts.
  std::vector<std::string> reportsOf(const std::string& msgId) const {
    std::vector<std::string> reports;
    for (const auto& request : collector_.requests()) {
      // Parsing with exceptions off turns a bad body into a value that is no object. The is_object
      // test below must stay ahead of value(), which throws on anything else.
      nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
      if (request.path != "/admsg/v2/stats" || !body.is_object() || body.value("msg_id", "") != msgId) continue;
      std::string counts;
      for (const char* key : {"num_display", "num_open_full", "num_close", "num_duration"}) {
        const nlohmann::json value = body.value(key, nlohmann::json(0));
        // A count may arrive as a string or a number, so both become text: "2000" and 2000 read
        // the same. A missing key counts as 0, and zeros are left out, which gives for example
        // "num_close=1 num_duration=2000".
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (text != "0") counts += (counts.empty() ? "" : " ") + std::string(key) + "=" + text;
      }
      // A report with nothing but zeros is kept as an empty string, so a surplus report still
      // shows up in the comparisons.
      reports.push_back(counts);
    }
    return reports;
  }
  void runFor(double seconds) { device_->dispatch().runFor(seconds); }

  // Members are destroyed in reverse order, so the collector goes before the device it serves.
  device::testing::TemporaryDevice device_;
  olcommon::testing::Collector collector_;
  platform_testing::SharedStateGuard sharedState_;
};

TEST_F(InAppMessagesTest, ALaunchMessageIsSavedShownAtTheNextStartSkippedAndReported) {
  const std::string picture = std::string(kPictures) + "/launch-1.png";
  collector_.answerPath("/admsg/v2/launch",
                        jsonAnswer({{"success", "ok"},
                                    {"data", {{"launch", message("launch-1", 0, {{"imageurl", picture},
                                                                                  {"action_type", "go_url"},
                                                                                  {"url", "https://example.com"}})}}}}));
  servePicture("launch-1.png");
  launchApp();
  askPushLibrary("addLaunchMessage");
  // Gives the message and then its picture time to arrive and be stored; the next two checks look
  // for both.
  runFor(10);
  EXPECT_FALSE(notivo::OLPDBManager::shareDataBaseHandle()
                   .selectObjectWithTableName(notivo::kOLPLaunchCacheTable, "launch-1")
                   .empty());
  EXPECT_NE(notivo::OLPDownloadManager::getImageByUrl(picture), nullptr);
  ui::Application::shared().enterBackground();
  device_->dispatch().runUntilIdle();
  // Remembers how many reports the first start produced, so that the check below covers the second
  // start alone.
  const size_t reportsBefore = reportsOf("launch-1").size();

  // The device keeps its storage across this, which is what carries the saved message into the
  // next start.
  device_.relaunch();
  launchApp();
  askPushLibrary("addLaunchMessage");
  device_->dispatch().runUntilIdle();
  EXPECT_THAT(ui::renderScreen(), HasSubstr("image " + picture));
  // These 2 s on screen come back as num_duration=2000, in milliseconds, so changing the one means
  // changing the other.
  runFor(2);
  ui::driver::tap("3  跳过");
  device_->dispatch().runUntilIdle();
  EXPECT_THAT(ui::renderScreen(), Not(HasSubstr(picture)));
  // With the message gone, the app's own window must be the key window again.
  EXPECT_TRUE(ui::Application::shared().delegate()->window()->isKeyWindow());

  std::vector<std::string> reports = reportsOf("launch-1");
  // Drops the first start's reports, which stand at the front because requests are listed as they
  // came.
  reports.erase(reports.begin(), reports.begin() + static_cast<long>(reportsBefore));
  EXPECT_THAT(reports, ::testing::ElementsAre("num_display=1", "num_close=1 num_duration=2000"));
  EXPECT_TRUE(notivo::OLPDBManager::shareDataBaseHandle()
                  .selectObjectWithTableName(notivo::kOLPStatisticsTable, "launch-1")
                  .empty())
      << "the counters' row goes once the service has them";
}

TEST_F(InAppMessagesTest, ACardIsShownClickedAndClosedEachCountReachingTheServiceOnce) {
  const std::string picture = std::string(kPictures) + "/card-1.png";
  collector_.answerPath("/admsg/v2/getmsg",
                        jsonAnswer({{"success", "ok"},
                                    {"data", {{"card", message("card-1", 2, {{"imageurl", picture},
                                                                              {"action_type", "more"}})}}}}));
  servePicture("card-1.png");
  launchApp();
  askPushLibrary("addCardMessageWithLabel:", {"home"});
  device_->dispatch().runUntilIdle();
  runFor(1);
  EXPECT_THAT(ui::renderScreen(), HasSubstr("image " + picture));
  // The picture is found by its address. The click has to leave the card up, as its close button
  // is tapped next.
  ui::driver::tap(picture);
  device_->dispatch().runUntilIdle();
  ui::driver::tap("cardClose");
  device_->dispatch().runUntilIdle();
  EXPECT_THAT(ui::renderScreen(), Not(HasSubstr(picture)));
  // ElementsAre checks order and number, so a count sent twice fails the test.
  EXPECT_THAT(reportsOf("card-1"), ::testing::ElementsAre("num_display=1", "num_open_full=1", "num_close=1"));
}

}  // namespace

namespace {

using device_tool_testing::DeviceToolTest;
using device_tool_testing::ToolRun;

// Here the app runs in another process, so the device reaches the collector through the route and
// trust commands instead of serveOnDevice.
class DeviceToolInAppTest : public DeviceToolTest {
 protected:
  olcommon::testing::Collector collector_;
};

TEST_F(DeviceToolInAppTest, TheToolShowsACardAndItsClosing) {
  collector_.answerPath("/admsg/v2/stats", jsonAnswer({{"success", "ok"}}));
  collector_.answerPath("/admsg/v2/getmsg",
                        jsonAnswer({{"success", "ok"},
                                    {"data", {{"card", message("tool-1", 2, {{"imageurl", std::string(kPictures) + "/t.png"},
                                                                              {"action_type", "close"}})}}}}));
  collector_.answerPath("/t.png", {.status = 200, .contentType = "image/png", .body = "PNG"});
  const std::filesystem::path root = device_.string() + "-collector.pem";
  std::ofstream(root) << collector_.authorityPEM();
  // Route and trust come first, or the card request would not reach the collector. The star needs
  // no quotes, as no shell reads the script's lines.
  ToolRun run = runScript("route * " + collector_.endpoint() + "\ntrust \"" + root.string() +
                          "\"\ninapp card home\nscreen\ntap cardClose\n");
  // Removed before the status is asserted, so that a failed run leaves no file behind.
  std::filesystem::remove(root);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("overlay shown: image " + std::string(kPictures) + "/t.png"));
  EXPECT_THAT(run.output, HasSubstr("button #cardClose"));
  EXPECT_THAT(run.output, HasSubstr("overlay removed"));
  EXPECT_EQ(tool("inapp sideways").status, 2);
  EXPECT_EQ(tool("rotate sideways").status, 2);
}

}  // namespace
