/*
 * Runs one blocking exchange with the message service on a global queue and hands its result to
 * the caller's handler on the main queue. The ways an exchange can end are folded into one
 * Outcome, so the handler is called from a single place. A second function turns the error of such
 * an exchange into log text.
 */
#include "Notivo/InApp/MessageServicePost.h"

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/InApp/MessageSizes.h"
#include "Notivo/OLPNetworkLogic.h"
#include "platform/dispatch/Queue.h"
#include "platform/network/URLLoading.h"

namespace notivo::internal {
namespace {

struct Outcome {
  std::optional<nlohmann::json> reply;
  std::optional<foundation::Error> error;
};

Outcome exchange(const std::string& url, const nlohmann::json& body) {
  std::optional<network::Request> request = OLPTools::requestWithUrl(url, body);
  if (!request) return {std::nullopt, OLPTools::errorWithType(kOLPErrorBadInput, "no request could be made")};
  foundation::Result<network::Response> answer = network::send(*request);
  if (!answer) return {std::nullopt, answer.error()};
  const long status = answer.value().statusCode;
  // A redirect or 304 that reaches this point is an error too, and its body is not looked at.
  if (status < 200 || status > 299) {
    return {std::nullopt, OLPTools::errorWithType(kOLPErrorServerFailure, "HTTP " + std::to_string(status))};
  }
  const std::size_t size = answer.value().body.size();
  // Measured before parsing, so an oversized answer never becomes a JSON tree; 262144 bytes still
  // pass, 262145 do not.
  if (size > kLongestMessageReply) {
    return {std::nullopt, OLPTools::errorWithType(kOLPErrorBadResponse, "the answer is " + std::to_string(size) +
                                                                            " bytes, more than " +
                                                                            std::to_string(kLongestMessageReply) + " bytes")};
  }
  // Filled by reference from the handler below and returned right after it, so this relies on
  // handleResponeString calling back before it returns.
  Outcome outcome;
  OLPTools::handleResponeString(answer.value().body, std::nullopt,
                                [&](std::optional<nlohmann::json> reply, std::optional<foundation::Error> error) {
                                  // A JSON object is the service's reply, whatever it says.
                                  if (reply && reply->is_object()) {
                                    outcome.reply = std::move(reply);
                                  } else {
                                    outcome.error = std::move(error);
                                  }
                                });
  return outcome;
}

}  // namespace

void postMessageRequest(const char* path, const nlohmann::json& body, OLPResponseHandler answered) {
  // The task owns copies of the URL and body, because the caller's arguments may be gone when it
  // runs.
  dispatch::Queue::global()->async([url = OLPNetworkLogic::baseAddress() + path, body, answered = std::move(answered),
                                    main = dispatch::Queue::main()] {
    Outcome outcome = exchange(url, body);
    // sync holds this worker until the handler has returned, which keeps outcome, captured by
    // reference, alive during the call.
    main->sync([&] { answered(std::move(outcome.reply), std::move(outcome.error)); });
  });
}

std::string requestFailure(const char* path, const std::optional<foundation::Error>& error) {
  return std::string(path) + ": " + (error ? failureText(*error) : std::string("no reply"));
}

}  // namespace notivo::internal
