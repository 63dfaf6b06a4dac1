/*
 * Sends the message service requests and compares its answers with the messages it was given. A
 * test writes pictures and a messages file into the temporary device's folder, loads them with
 * MessageService::fromFile, hands the service to the collector with serveOn, and then asks over
 * network::send as a client would. Pictures must be written before the load, since loading reads
 * them. The last test stops at loading and checks the text of the error instead.
 */
#include "OLCommon/testing/MessageService.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OLCommon/testing/Collector.h"
#include "platform/device/testing/TemporaryDevice.h"
#include "platform/network/URLLoading.h"

namespace olcommon::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kService = "https://push.ostrel.brenvik.test";

class MessageServiceTest : public ::testing::Test {
 protected:
  // Runs before a test body, so the collector is already in place on the device when ask() sends
  // its first request.
  MessageServiceTest() { collector_.serveOnDevice(*device_); }

  // A file of the device's folder.
  fs::path write(const std::string& name, const std::string& bytes) const {
    // Names may hold folders, such as "pictures/card.png", so the parent folders are made first.
    // The stream is a temporary: it is flushed and closed at the end of its statement, before the
    // path is handed to a reader.
    const fs::path file = device_.root() / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << bytes;
    return file;
  }
  // Overwrites the same messages.json on each call, so a test can load many variants in turn. The
  // file sits in the device's root, which makes picture names relative to that root.
  foundation::Result<MessageService> read(const nlohmann::json& messages) const {
    return MessageService::fromFile(write("messages.json", messages.dump()), "push.ostrel.brenvik.test");
  }
  // The service's answer to a request, as JSON, or its bytes as a JSON string.
  nlohmann::json ask(const std::string& path, const nlohmann::json& body = nullptr) const {
    // A null body sends a GET, as for pictures; anything else is sent as a POST of its JSON text.
    foundation::Result<network::Response> answer =
        network::send({kService + path, body.is_null() ? network::Method::get : network::Method::post,
                       {{"Content-Type", "application/json"}}, body.is_null() ? "" : body.dump(), 10});
    // A failed send becomes a JSON string, so the comparison in the test fails and prints the
    // reason.
    if (!answer) return "failed: " + answer.error().localizedDescription;
    // Parsing without exceptions marks bad input as discarded. The bytes "card picture" are no
    // JSON, so they come back as a JSON string that compares equal to that text.
    nlohmann::json json = nlohmann::json::parse(answer.value().body, nullptr, false);
    return json.is_discarded() ? nlohmann::json(answer.value().body) : json;
  }

  // Declared before the collector, so it is built first and destroyed last, outliving the
  // collector that serves on it.
  device::testing::TemporaryDevice device_;
  Collector collector_;
};

TEST_F(MessageServiceTest, ServesTheLaunchMessageTheCardOfALabelAndTheirPictures) {
  write("pictures/card.png", "card picture");
  write("launch picture.png", "launch picture");
  foundation::Result<MessageService> service = read(
      {{"launch", {{"msg_id", "l1"}, {"msg_type", 1},
                   {"msg_info", {{"image", {{"imageurl", "launch picture.png"}}},
                                 {"bottom_image", {{"imageurl", "https://elsewhere.example/b.png"}}}}}}},
       {"cards", {{"home", {{"msg_id", "c1"}, {"msg_type", 2}, {"policy", {{"show_times", 1}}},
                            {"msg_info", {{"image", {{"imageurl", "pictures/card.png"}, {"action_type", "close"}}}}}}}}}});
  ASSERT_TRUE(service) << service.error().localizedDescription;
  service.value().serveOn(collector_);

  const nlohmann::json launch = ask("/admsg/v2/launch", {{"pmode", "1"}});
  EXPECT_EQ(launch["success"], "ok");
  // The space in the file's name is escaped in the URL: "launch picture.png" becomes
  // "launch%20picture.png", and the request for the picture below uses the same escaped path.
  EXPECT_EQ(launch["data"]["launch"]["msg_info"]["image"]["imageurl"],
            std::string(kService) + "/pictures/launch%20picture.png");
  EXPECT_EQ(launch["data"]["launch"]["msg_info"]["bottom_image"]["imageurl"], "https://elsewhere.example/b.png")
      << "a URL stays as it is";
  EXPECT_EQ(launch["data"]["launch"]["policy"],
            (nlohmann::json{{"show_type", 0}, {"show_times", 0}, {"start_time", "2000-01-01 00:00:00"},
                            {"expire_time", "2099-12-31 23:59:59"}}));

  const nlohmann::json card = ask("/admsg/v2/getmsg", {{"label", "home"}, {"pmode", "1"}});
  EXPECT_EQ(card["success"], "ok");
  EXPECT_EQ(card["data"]["card"]["msg_id"], "c1");
  EXPECT_EQ(card["data"]["card"]["policy"]["show_times"], 1) << "what the file says stays";
  EXPECT_EQ(card["data"]["card"]["msg_info"]["image"]["imageurl"], std::string(kService) + "/pictures/card.png");
  // Cards are found by label alone: "home" is loaded and "settings" is not, so this one gets the
  // refusal.
  EXPECT_EQ(ask("/admsg/v2/getmsg", {{"label", "settings"}}),
            (nlohmann::json{{"success", "fail"}, {"error", "no message"}}));
  EXPECT_EQ(ask("/admsg/v2/stats", {{"msg_id", "c1"}, {"num_display", 1}}), (nlohmann::json{{"success", "ok"}}));

  EXPECT_EQ(ask("/pictures/card.png"), "card picture");
  EXPECT_EQ(ask("/pictures/launch%20picture.png"), "launch picture");
}

TEST_F(MessageServiceTest, WithoutMessagesEveryRequestFindsNone) {
  MessageService().serveOn(collector_);
  for (const char* path : {"/admsg/v2/launch", "/admsg/v2/getmsg"}) {
    EXPECT_EQ(ask(path, {{"label", "home"}}), (nlohmann::json{{"success", "fail"}, {"error", "no message"}})) << path;
  }
  EXPECT_EQ(ask("/admsg/v2/stats", {{"msg_id", "c1"}}), (nlohmann::json{{"success", "ok"}}));
}

TEST_F(MessageServiceTest, AFileThatCannotServeSaysWhy) {
  // Two files in different folders with one file name. Both would be served at /pictures/p.png,
  // which the last case below expects to be refused.
  write("a/p.png", "a");
  write("b/p.png", "b");
  // Valid as a card, so the cases that reuse it fail for one reason only: a wrong key, an empty
  // label, or a type of 2 where a launch message takes 0 or 1.
  const nlohmann::json card = {{"msg_id", "c1"}, {"msg_type", 2}};
  struct Case {
    nlohmann::json messages;
    std::string says;
  };
  const std::vector<Case> cases = {
      {nlohmann::json::array(), "is not a JSON object"},
      {{{"card", card}}, "unknown key \"card\""},
      {{{"cards", {{"home", {{"msg_type", 2}}}}}}, "card \"home\" has no \"msg_id\" text"},
      {{{"cards", {{"home", {{"msg_id", "c1"}, {"msg_type", 0}}}}}}, "card \"home\": \"msg_type\" is 2 to 6"},
      {{{"launch", card}}, "\"launch\": \"msg_type\" is 0 to 1"},
      {{{"cards", {{"", card}}}}, "a card's label is empty"},
      {{{"cards", {{"home", {{"msg_id", "c1"}, {"msg_type", 2}, {"policy", 1}}}}}}, "\"policy\" is not a JSON object"},
      {{{"cards", {{"home", {{"msg_id", "c1"}, {"msg_type", 2}, {"msg_info", {{"image", {{"imageurl", "gone.png"}}}}}}}}}},
       "card \"home\": cannot read the picture"},
      {{{"launch", {{"msg_id", "l1"}, {"msg_type", 1},
                    {"msg_info", {{"image", {{"imageurl", "a/p.png"}}}, {"bottom_image", {{"imageurl", "b/p.png"}}}}}}}},
       "share a name"},
  };
  for (const Case& c : cases) {
    foundation::Result<MessageService> service = read(c.messages);
    ASSERT_FALSE(service) << c.messages.dump();
    // Looks for a part of the message, as the full text may also name the file or other details.
    EXPECT_NE(service.error().localizedDescription.find(c.says), std::string::npos)
        << service.error().localizedDescription;
  }
  foundation::Result<MessageService> missing = MessageService::fromFile(device_.root() / "none.json", "h");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().localizedDescription.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace olcommon::testing
