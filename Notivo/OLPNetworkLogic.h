#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Notivo/OLPTools.h"
#include "platform/foundation/Error.h"

namespace notivo {

// (tags, remain, error): remain is what the server says is left, -1 when unknown.
using OLPTagsResponse =
    std::function<void(std::optional<std::set<std::string>> tags, std::int64_t remain, std::optional<foundation::Error> error)>;
using OLPTagResponse =
    std::function<void(std::optional<nlohmann::json> result, std::int64_t remain, std::optional<foundation::Error> error)>;
using OLPAliasResponse = std::function<void(std::optional<nlohmann::json> result, std::optional<foundation::Error> error)>;

// The push service's requests for tags, weighted tags and aliases of this device, and the hand-over
// of device tokens and clicks to the push component.
//
// Each service operation checks its input, that a device token is known and (for tags) that the
// tag policy allows it, answering errors at once on the caller's thread; then, unless its rate
// limit holds it back (a log line and no answer), it posts a JSON object to the push service (host
// "NotivoServiceHost" of Info.json) from a global queue and answers on the main queue. Tags are a
// text or an array of texts.
class OLPNetworkLogic {
 public:
  OLPNetworkLogic() = delete;

  static void getTags(OLPTagsResponse response);
  static void addTags(const nlohmann::json& tags, OLPTagResponse response);
  static void deleteTags(const nlohmann::json& tags, OLPTagResponse response);
  static void addWeightedTags(const nlohmann::json& tags, OLPTagResponse response);
  static void getWeightedTags(OLPTagResponse response);
  static void deleteWeightedTags(const nlohmann::json& names, OLPTagResponse response);
  static void addAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response);
  static void setAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response);
  static void removeAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response);

  // Posts the parameters to the URL from a global queue and waits while the main queue runs the
  // answer: (result, none) when the answer parses, else (none, error). An empty URL with empty
  // parameters sends nothing and answers nothing; a URL or parameters alone answer error 0.
  static void post(const std::string& url, const nlohmann::json& parameters, OLPResponseHandler response);
  // "https://" and the push service's host; "" when the configured host is not a plain host name.
  static std::string baseAddress();

  // Device tokens (raw bytes) as register or launch reports of the push component.
  static void sendRegister(const std::optional<std::string>& token, const std::optional<std::string>& oldToken);
  static void sendLaunch(const std::optional<std::string>& token, const std::optional<std::string>& oldToken);
  static void sendToken(const std::optional<std::string>& token, const std::optional<std::string>& oldToken,
                        bool isRegister);
  // The installation's token, whatever is given.
  static void sendRegister(const std::optional<std::string>& token);
  static void sendLaunch(const std::optional<std::string>& token);
  static void sendToken(const std::optional<std::string>& token, bool isRegister);

  // A click report: the three values go to the push component unchanged.
  static void sendClickMsgId(const std::optional<std::string>& msgId, std::int64_t actionType, std::uint64_t ts);
};

}  // namespace notivo
