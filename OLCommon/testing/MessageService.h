#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace olcommon::testing {

class Collector;

// The push library's in-app message service, played by the collector: the launch request
// (/admsg/v2/launch) is answered with the launch-screen message, the card request
// (/admsg/v2/getmsg) with the card of the label asked for, each with "no message" when there is
// none; every statistics report (/admsg/v2/stats) is taken ("ok"); the messages' pictures are
// served at /pictures/NAME.
//
// The messages come from a JSON file:
//
//   {"launch": MESSAGE, "cards": {"LABEL": MESSAGE, ...}}      both optional
//
// MESSAGE is a message as the service sends it: "msg_id" (text), "msg_type" (0 or 1 for a launch
// message, 2 to 6 for a card), "msg_info" and "policy". A policy field left out takes its default:
// "show_type" 0 and "show_times" 0 (shown at every request), "start_time" "2000-01-01 00:00:00",
// "expire_time" "2099-12-31 23:59:59". An "imageurl" of "msg_info"."image" or "bottom_image" that
// is no URL names a picture file, relative to the messages file's folder; the message carries
// https://PICTUREHOST/pictures/NAME in its place, NAME being the file's name.
class MessageService {
 public:
  // No messages.
  MessageService();
  // The messages of `file`, pictures read; an error names what is wrong and where.
  static foundation::Result<MessageService> fromFile(const std::filesystem::path& file,
                                                     const std::string& pictureHost);

  // Makes the collector answer the message service's requests and serve the pictures.
  void serveOn(Collector& collector) const;

  struct Picture {
    std::string contentType;
    std::string bytes;
  };
  struct Messages {
    nlohmann::json launch;                        // null when there is none
    std::map<std::string, nlohmann::json> cards;  // by label
    std::map<std::string, Picture> pictures;      // by path
  };

 private:
  explicit MessageService(Messages messages);

  std::shared_ptr<const Messages> messages_;  // shared with the collector's answers
};

}  // namespace olcommon::testing
