/*
 * Plays the message service on a collector: it loads a launch message, labelled cards and their
 * pictures from a JSON file and answers the client's requests with them. Loading checks each
 * message, fills in missing policy values and turns local picture names into URLs on the picture
 * host, keeping the bytes under the path they will be requested by. The first problem found ends
 * the load with an error that says where it is. serveOn() then registers one answer per path, and
 * the answers share the loaded messages, which no longer change.
 */
#include "OLCommon/testing/MessageService.h"

#include <cctype>
#include <optional>
#include <utility>

#include "OLCommon/testing/Collector.h"
#include "platform/foundation/Files.h"

namespace olcommon::testing {
namespace {

constexpr const char* kLaunchPath = "/admsg/v2/launch";
constexpr const char* kCardPath = "/admsg/v2/getmsg";
constexpr const char* kStatsPath = "/admsg/v2/stats";
constexpr const char* kPicturesPath = "/pictures/";

foundation::Error wrong(std::string what) { return {"MessageService", 1, std::move(what)}; }

Answer jsonAnswer(const nlohmann::json& body) {
  return {.status = 200, .contentType = "application/json", .body = body.dump()};
}

// Sent with status 200 like other JSON answers, so having no message shows in the body and not in
// the HTTP status.
const nlohmann::json& noMessage() {
  static const nlohmann::json answer = {{"success", "fail"}, {"error", "no message"}};
  return answer;
}

std::string contentTypeOf(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  // Extensions are compared as written, so ".PNG" falls through to the general type.
  if (extension == ".png") return "image/png";
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".gif") return "image/gif";
  return "application/octet-stream";
}

// A file name as a URL path segment: bytes other than letters, digits and "-._~" percent-encoded.
std::string pathSegment(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string segment;
  // Taking each byte as unsigned matters twice: std::isalnum is undefined for negative values, and
  // the shifts below must give an index from 0 to 15. "my pic.png" becomes "my%20pic.png".
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      segment += static_cast<char>(c);
    } else {
      segment += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return segment;
}

// Reads the messages of one file, rewriting picture file names to the collector's URLs.
class MessageReader {
 public:
  MessageReader(std::filesystem::path folder, std::string pictureHost)
      : folder_(std::move(folder)), pictureHost_(std::move(pictureHost)) {}

  // The message as the service sends it, or an error naming `where`.
  foundation::Result<nlohmann::json> message(nlohmann::json message, const std::string& where, int lowestType,
                                             int highestType) {
    if (!message.is_object()) return wrong(where + " is not a JSON object");
    // The order of the tests matters: the type is known to be a string before its text is fetched,
    // which would throw otherwise.
    if (!message.contains("msg_id") || !message["msg_id"].is_string() || message["msg_id"].get<std::string>().empty()) {
      return wrong(where + " has no \"msg_id\" text");
    }
    // A missing type becomes null here and is refused by the integer test, as a type in quotes is.
    const nlohmann::json& type = message.value("msg_type", nlohmann::json());
    if (!type.is_number_integer() || type.get<int>() < lowestType || type.get<int>() > highestType) {
      return wrong(where + ": \"msg_type\" is " + std::to_string(lowestType) + " to " + std::to_string(highestType));
    }
    // Indexing adds a null entry when the key is missing, so an absent policy and an explicit null
    // both become an empty object. Since the message is a copy, the caller's document is not
    // touched.
    nlohmann::json& policy = message["policy"];
    if (policy.is_null()) policy = nlohmann::json::object();
    if (!policy.is_object()) return wrong(where + ": \"policy\" is not a JSON object");
    for (const auto& [key, value] : kPolicyDefaults.items()) {
      // Values given in the file win; a policy with just "show_type" gets the other three.
      if (!policy.contains(key)) policy[key] = value;
    }
    nlohmann::json& info = message["msg_info"];
    if (info.is_null()) info = nlohmann::json::object();
    if (!info.is_object()) return wrong(where + ": \"msg_info\" is not a JSON object");
    for (const char* key : {"image", "bottom_image"}) {
      if (!info.contains(key) || !info[key].is_object() || !info[key].contains("imageurl")) continue;
      nlohmann::json& url = info[key]["imageurl"];
      // A value with "://" is taken as a full URL and left alone; anything else names a file
      // beside the messages.
      if (!url.is_string() || url.get<std::string>().find("://") != std::string::npos) continue;
      foundation::Result<std::string> served = picture(url.get<std::string>(), where);
      if (!served) return served.error();
      url = std::move(served).value();
    }
    return message;
  }

  // Moves the pictures out, so it belongs after the last call to message().
  std::map<std::string, MessageService::Picture> takePictures() { return std::move(pictures_); }

 private:
  // The URL of the picture in `name`, read once.
  foundation::Result<std::string> picture(const std::string& name, const std::string& where) {
    const std::filesystem::path file = folder_ / name;
    // Only the last part of the name goes into the path, so "a/x.png" and "b/x.png" would both be
    // served as /pictures/x.png. The second of them is refused instead of replacing the first.
    const std::string path = kPicturesPath + pathSegment(file.filename().string());
    if (auto known = files_.find(path); known != files_.end()) {
      // Normalising makes "./x.png" and "x.png" the same file, so several messages may share a
      // picture.
      if (known->second != file.lexically_normal()) {
        return wrong(where + ": pictures " + known->second.string() + " and " + file.string() + " share a name");
      }
    } else {
      std::optional<std::string> bytes = foundation::readFile(file);
      if (!bytes) return wrong(where + ": cannot read the picture " + file.string());
      // Recorded only once the bytes are read, so both maps hold the same paths.
      files_.emplace(path, file.lexically_normal());
      pictures_[path] = {contentTypeOf(file), std::move(*bytes)};
    }
    return "https://" + pictureHost_ + path;
  }

  inline static const nlohmann::json kPolicyDefaults = {{"show_type", 0},
                                                        {"show_times", 0},
                                                        {"start_time", "2000-01-01 00:00:00"},
                                                        {"expire_time", "2099-12-31 23:59:59"}};

  std::filesystem::path folder_;
  std::string pictureHost_;
  std::map<std::string, std::filesystem::path> files_;  // by path served
  std::map<std::string, MessageService::Picture> pictures_;
};

}  // namespace

MessageService::MessageService() : MessageService(Messages{}) {}

MessageService::MessageService(Messages messages)
    : messages_(std::make_shared<const Messages>(std::move(messages))) {}

foundation::Result<MessageService> MessageService::fromFile(const std::filesystem::path& file,
                                                            const std::string& pictureHost) {
  std::optional<std::string> text = foundation::readFile(file);
  if (!text) return wrong("cannot read " + file.string());
  nlohmann::json document = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return wrong(file.string() + " is not a JSON object");
  for (const auto& [key, value] : document.items()) {
    // Refusing other keys turns a misspelt "card" into an error instead of cards that are silently
    // absent.
    if (key != "launch" && key != "cards") return wrong(file.string() + ": unknown key \"" + key + "\"");
  }
  MessageReader reader(file.parent_path(), pictureHost);
  Messages messages;
  if (document.contains("launch")) {
    // The type ranges do not overlap: 0 and 1 for the launch message, 2 to 6 for cards.
    foundation::Result<nlohmann::json> launch = reader.message(document["launch"], "\"launch\"", 0, 1);
    if (!launch) return launch.error();
    messages.launch = std::move(launch).value();
  }
  // Leaving out "cards" means no cards, but an explicit null is not an object and is refused.
  const nlohmann::json cards = document.value("cards", nlohmann::json::object());
  if (!cards.is_object()) return wrong(file.string() + ": \"cards\" is not a JSON object");
  for (const auto& [label, card] : cards.items()) {
    if (label.empty()) return wrong(file.string() + ": a card's label is empty");
    foundation::Result<nlohmann::json> message = reader.message(card, "card \"" + label + "\"", 2, 6);
    if (!message) return message.error();
    messages.cards[label] = std::move(message).value();
  }
  // Has to follow the loops above, because the reader gathers pictures while it reads the
  // messages.
  messages.pictures = reader.takePictures();
  return MessageService(std::move(messages));
}

void MessageService::serveOn(Collector& collector) const {
  // The capture copies the shared pointer, so the handler stays valid after this service object is
  // gone.
  collector.answerPath(kLaunchPath, [messages = messages_](const CollectedRequest&) {
    if (messages->launch.is_null()) return jsonAnswer(noMessage());
    return jsonAnswer({{"success", "ok"}, {"data", {{"launch", messages->launch}}}});
  });
  collector.answerPath(kCardPath, [messages = messages_](const CollectedRequest& request) {
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    // value() throws on anything but an object, so a body that is not JSON, or is an array, gives
    // a null label and ends in the "no message" answer.
    const nlohmann::json label = body.is_object() ? body.value("label", nlohmann::json()) : nlohmann::json();
    auto card = label.is_string() ? messages->cards.find(label.get<std::string>()) : messages->cards.end();
    if (card == messages->cards.end()) return jsonAnswer(noMessage());
    return jsonAnswer({{"success", "ok"}, {"data", {{"card", card->second}}}});
  });
  // A fixed answer: whatever statistics are posted, the reply is the same.
  collector.answerPath(kStatsPath, jsonAnswer({{"success", "ok"}}));
  // The keys are the encoded paths that picture() also put into the URLs, so a client following a
  // URL asks for exactly this path.
  for (const auto& [path, picture] : messages_->pictures) {
    collector.answerPath(path, Answer{.status = 200, .contentType = picture.contentType, .body = picture.bytes});
  }
}

}  // namespace olcommon::testing
