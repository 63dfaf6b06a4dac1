#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Notivo/InApp/Display/CardScreen.h"
#include "Notivo/InApp/OLPDBManager.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "Notivo/testing/MessageServiceTest.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace notivo::testing {

// The in-app displays on a fresh 375 x 812 device with the app's key window on screen; the message
// service and the picture hosts are a loopback collector, which answers statistics with "ok".
class InAppDisplayTest : public MessageServiceTest {
 public:
  static constexpr const char* kPictureHost = "https://pics.ostrel.brenvik.test";

 protected:
  InAppDisplayTest() {
    device::Description description = device_->description();
    description.screenSize = {375, 812};
    device_->setDescription(description);
    collector_.answerPath("/admsg/v2/stats", json(R"({"success":"ok"})"));
    OLPMessageStore::createTables(OLPCacheTable::launch);
    appWindow_->setFrame({0, 0, 375, 812});
    appWindow_->setRootViewController(std::make_shared<ui::ViewController>());
    appWindow_->makeKeyAndVisible();
  }
  ~InAppDisplayTest() override {
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::portrait);
    ui::Application::shared().setStatusBarHidden(false);
  }

  // A picture at kPictureHost + path.
  void servePicture(const std::string& path) {
    collector_.answerPath(path, {.status = 200, .contentType = "image/png", .body = "PNG " + path});
  }
  void runFor(double seconds) { device_->dispatch().runFor(seconds); }

  // The requests to a path, with their JSON bodies.
  std::vector<nlohmann::json> sent(const std::string& path) const {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : collector_.requests()) {
      if (request.path == path) bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
    }
    return bodies;
  }
  // The statistics reports of a message: {"display", "full", "close", "custom", "duration", ...}
  // as sent, one per report.
  std::vector<nlohmann::json> reportsOf(const std::string& msgId) const {
    std::vector<nlohmann::json> reports;
    for (const nlohmann::json& body : sent("/admsg/v2/stats")) {
      if (body.value("msg_id", nlohmann::json()) == msgId) reports.push_back(body);
    }
    return reports;
  }
  // The counters of a report that are above 0, as "name=value" one after another.
  static std::string counted(const nlohmann::json& report) {
    std::string counts;
    for (const char* key : {"num_display", "num_open_full", "num_open_top", "num_open_bottom", "num_close",
                            "num_duration", "num_custom"}) {
      const nlohmann::json value = report.value(key, nlohmann::json(0));
      const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
      if (text != "0") counts += (counts.empty() ? "" : " ") + std::string(key) + "=" + text;
    }
    return counts;
  }
  // The card row of a message, or an empty one.
  static OLPRow cardRow(const std::string& msgId) {
    return OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPCardCacheTable, msgId);
  }
  static std::shared_ptr<ui::View> cardOnScreen() { return internal::cardContainerOnKeyWindow(); }

  std::shared_ptr<ui::Window> appWindow_ = std::make_shared<ui::Window>();
};

// A message as the service sends it: `overrides` merged over a valid, unlimited message.
inline nlohmann::json message(const std::string& msgId, int msgType, const nlohmann::json& overrides = {}) {
  nlohmann::json message = {
      {"msg_id", msgId},
      {"msg_type", msgType},
      {"policy", {{"show_type", 0}, {"show_times", 0}, {"start_time", "2000-01-01 00:00:00"},
                  {"expire_time", "2099-01-01 00:00:00"}}},
      {"msg_info",
       {{"image", {{"imageurl", std::string(InAppDisplayTest::kPictureHost) + "/" + msgId + ".png"},
                   {"action_type", "close"}, {"url", ""}}},
        {"plain_text", {{"title", "Title " + msgId}, {"content", "Text"}, {"button_text", "OK " + msgId},
                        {"action_type", "close"}, {"url", ""}}}}},
  };
  if (overrides.is_object()) message.merge_patch(overrides);
  return message;
}

// The service's "ok" answer carrying a card or a launch message.
inline std::string okReply(const char* kind, const nlohmann::json& message) {
  return nlohmann::json{{"success", "ok"}, {"data", {{kind, message}}}}.dump();
}

}  // namespace notivo::testing
