/*
 * Carries requests to the push service and hands token and click reports to the push component.
 * post() does the exchange on a global queue, lets OLPTools turn the text or error into a result,
 * and runs the handler on the main queue. The token methods only settle which token texts to
 * report and pass them on with the register or launch path.
 */
#include "Notivo/OLPNetworkLogic.h"

#include "Notivo/OLPComponent.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/internal/PushCaches.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/HostName.h"
#include "OLCommon/network/ServiceHosts.h"
#include "platform/dispatch/Queue.h"
#include "platform/network/URLLoading.h"

namespace notivo {
namespace {

// The outcome of one exchange: the answer's text, or the connection's error.
struct Exchange {
  // Both members can be empty at once, when the server answers with no body; post() relies on
  // OLPTools to make an error of that.
  std::string text;
  std::optional<foundation::Error> error;
};

Exchange postExchange(const std::string& url, const nlohmann::json& parameters) {
  std::optional<network::Request> request = OLPTools::requestWithUrl(url, parameters);
  // A request that cannot be built becomes an error like a failed connection, so the caller is
  // answered either way. The status of an answer is not looked at here, only its body.
  if (!request) return {"", OLPTools::errorWithType(kOLPErrorNoResponse, "no response")};
  foundation::Result<network::Response> answer = network::send(*request);
  if (!answer) return {"", answer.error()};
  return {std::move(answer).value().body, std::nullopt};
}

}  // namespace

std::string OLPNetworkLogic::baseAddress() {
  const std::string host = olcommon::ServiceHosts::ofMainBundle().push;
  return olcommon::internal::isPlainHostName(host) ? "https://" + host : "";
}

void OLPNetworkLogic::post(const std::string& url, const nlohmann::json& parameters, OLPResponseHandler response) {
  if (url.empty() && parameters.empty()) {
    olcommon::sdk_debug_log("url or parameters nil");
    return;
  }
  // The task outlives this call, so it holds its own copies of the URL and parameters instead of
  // the caller's references.
  dispatch::Queue::global()->async([url, parameters, response = std::move(response), main = dispatch::Queue::main()] {
    const Exchange outcome = postExchange(url, parameters);
    if (!response) return;
    // An empty answer without a connection error is error 0, as any other missing answer.
    OLPTools::handleResponeString(outcome.text, outcome.error,
                                  [&](std::optional<nlohmann::json> result, std::optional<foundation::Error> error) {
                                    // The inner block captures by reference, which holds only
                                    // because sync waits for it to finish; with async, result and
                                    // error would be gone by the time it ran.
                                    main->sync([&] {
                                      if (result) return response(std::move(result), std::nullopt);
                                      response(std::nullopt, std::move(error));
                                    });
                                  });
  });
}

void OLPNetworkLogic::sendRegister(const std::optional<std::string>& token, const std::optional<std::string>& oldToken) {
  sendToken(token, oldToken, true);
}

void OLPNetworkLogic::sendLaunch(const std::optional<std::string>& token, const std::optional<std::string>& oldToken) {
  sendToken(token, oldToken, false);
}

void OLPNetworkLogic::sendToken(const std::optional<std::string>& token, const std::optional<std::string>& oldToken,
                                bool isRegister) {
  // A missing token, or one without a text form such as 16 raw bytes, is reported as the zero
  // placeholder, while a missing old token is reported as an empty text.
  const std::string current = OLPInstallation::deviceTokenForData(token).value_or(kZeroDeviceToken);
  const std::string previous = OLPInstallation::deviceTokenForData(oldToken).value_or("");
  OLPComponent::sharedInstance().sendDeviceToken(current, previous, isRegister ? internal::kRegisterPath : internal::kLaunchPath);
}

void OLPNetworkLogic::sendRegister(const std::optional<std::string>& token) { sendToken(token, true); }

void OLPNetworkLogic::sendLaunch(const std::optional<std::string>& token) { sendToken(token, false); }

void OLPNetworkLogic::sendToken(const std::optional<std::string>&, bool isRegister) {
  // The text comes from the installation at call time, so a new token must be set there before
  // this is called.
  std::optional<std::string> current = OLPInstallation::currentInstallation().deviceToken();
  if (!current || !olcommon::OLUtils::notEmptyString(*current)) current = kZeroDeviceToken;
  OLPComponent::sharedInstance().sendDeviceToken(*current, isRegister ? internal::kRegisterPath : internal::kLaunchPath);
}

void OLPNetworkLogic::sendClickMsgId(const std::optional<std::string>& msgId, std::int64_t actionType, std::uint64_t ts) {
  OLPComponent::sharedInstance().sendClickMsgId(msgId, actionType, ts);
}

}  // namespace notivo
