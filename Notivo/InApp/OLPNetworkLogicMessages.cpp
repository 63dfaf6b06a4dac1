// OLPNetworkLogic's in-app message requests: launch and card messages and statistics.
#include "Notivo/InApp/InAppLog.h"
#include "Notivo/InApp/MessageRequestLimits.h"
#include "Notivo/InApp/MessageServicePost.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPBaseModel.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/internal/PushLog.h"

namespace notivo {
namespace {

using internal::logPush;
using internal::requestFailure;

// "header", the device token when there is one, and "t".
nlohmann::json messageRequestBody() {
  const OLPInstallation& installation = OLPInstallation::currentInstallation();
  nlohmann::json body = {{"header", installation.headerDictionary()}, {"t", OLPADTool::getTimeIntervalStr()}};
  // An empty token counts as none: the key is then left out instead of being sent as an empty
  // text.
  if (std::optional<std::string> token = installation.deviceToken(); token && !token->empty()) body["device_token"] = *token;
  return body;
}

// One reply of a launch or card request, answered once: counts it, keeps the reply time and the
// service's intervals, and hands on (reply, none), or (none, error) for no reply or a "success"
// that is neither "ok" nor "fail". Each failure leaves one error line naming the request.
void settleMessageReply(MessageRequestKind kind, const std::string& lastReplyKey, std::optional<nlohmann::json> reply,
                        std::optional<foundation::Error> error, const OLPResponseHandler& response) {
  const char* path = kind == MessageRequestKind::card ? internal::kCardMessagePath : internal::kLaunchMessagePath;
  const char* failedKey = kind == MessageRequestKind::card ? "push_innermessage_error4" : "push_innermessage_error3";
  // Without a reply the function returns before the reply time is recorded, so an unanswered
  // request does not hold back the next one.
  if (!reply) {
    MessageRequestLimits::countFailure(kind);
    logPush(olcommon::kLogFlagError, failedKey, requestFailure(path, error));
    if (response) response(std::nullopt, std::move(error));
    return;
  }
  // A reply can be any JSON, even an array or a number, on which indexing by a name would throw;
  // entry() is asked instead.
  const nlohmann::json success = OLPBaseModel::entry(*reply, "success");
  std::optional<foundation::Error> failure;
  // "fail" is a proper answer of the service: it is logged and handed on as a reply, but raises
  // neither the success nor the failure count.
  if (success == "fail") {
    logPush(olcommon::kLogFlagError, "push_innermessage_error3", std::string(path) + ": " + internal::shortJSON(*reply));
  } else if (success == "ok") {
    MessageRequestLimits::countSuccess(kind);
  } else {
    MessageRequestLimits::countFailure(kind);
    failure = OLPTools::errorWithType(kOLPErrorBadResponse, "unexpected success " + internal::shortJSON(success));
    logPush(olcommon::kLogFlagError, failedKey, requestFailure(path, failure));
  }
  // Any reply starts the interval anew, even one with an unexpected "success". It is recorded
  // before the handler runs, so a request started from inside the handler already meets the new
  // reply time.
  MessageRequestLimits::recordReplyTime(lastReplyKey);
  if (response) {
    if (failure) {
      response(std::nullopt, failure);
    } else {
      response(reply, std::nullopt);
    }
  }
  // The intervals are kept only after the handler has returned; while it runs, the earlier ones
  // are still in force.
  MessageRequestLimits::recordIntervals(*reply);
}

// A request held back is answered at once, before the calling method returns, and as a reply
// without an error. Callers have to look at "success" to tell it from the service's own answer.
void answerTooFast(const OLPResponseHandler& response) {
  if (response) response(nlohmann::json{{"success", "requesttoofast"}}, std::nullopt);
}

}  // namespace

void OLPNetworkLogic::getLaunchMessageWithPmode(const std::string& pmode, OLPResponseHandler response) {
  nlohmann::json body = messageRequestBody();
  body["pmode"] = pmode;
  // Read before sending, so the counts describe earlier requests and never the one that carries
  // them.
  body["c"] = MessageRequestLimits::counterText(MessageRequestKind::launch);
  // The same key serves the check before the request and, captured by the handler, the record
  // after it, so both use one reply time.
  const std::string lastReplyKey = MessageRequestLimits::lastReplyKey(MessageRequestKind::launch);
  if (!MessageRequestLimits::mayRequest(pmode, lastReplyKey)) return answerTooFast(response);
  internal::postMessageRequest(internal::kLaunchMessagePath, body,
                               [lastReplyKey, response = std::move(response)](std::optional<nlohmann::json> reply,
                                                                              std::optional<foundation::Error> error) {
                                 settleMessageReply(MessageRequestKind::launch, lastReplyKey, std::move(reply),
                                                    std::move(error), response);
                               });
}

void OLPNetworkLogic::getCardMessageWithLabel(const std::string& label, const std::string& pmode,
                                              OLPResponseHandler response) {
  nlohmann::json body = messageRequestBody();
  body["pmode"] = pmode;
  body["label"] = label;
  body["c"] = MessageRequestLimits::counterText(MessageRequestKind::card);
  // A refused label ends here without a call to the handler, so a caller must not wait for an
  // answer in that case. The check comes before the interval check, so even a request that is then
  // too fast has had its label admitted.
  if (!MessageRequestLimits::admitLabel(label)) {
    logPush(olcommon::kLogFlagError, "push_innermessage_error6", label);
    return;
  }
  postCardMessageByLabel(label, pmode, std::move(body), std::move(response));
}

void OLPNetworkLogic::postCardMessageByLabel(const std::string& label, const std::string& pmode, nlohmann::json params,
                                             OLPResponseHandler response) {
  // The label is part of what the key is made from, so each label has its own last reply time and
  // one label's request does not hold back another's.
  const std::string lastReplyKey = MessageRequestLimits::lastReplyKey(MessageRequestKind::card, label);
  if (!MessageRequestLimits::mayRequest(pmode, lastReplyKey)) return answerTooFast(response);
  internal::postMessageRequest(internal::kCardMessagePath, params,
                               [lastReplyKey, response = std::move(response)](std::optional<nlohmann::json> reply,
                                                                              std::optional<foundation::Error> error) {
                                 settleMessageReply(MessageRequestKind::card, lastReplyKey, std::move(reply),
                                                    std::move(error), response);
                               });
}

// Statistics pass neither the interval check nor the request counters. Without an object of
// parameters nothing is sent and the handler is not called.
void OLPNetworkLogic::postStatisticsWithParams(const std::optional<nlohmann::json>& params, OLPResponseHandler response) {
  if (!params || !params->is_object()) return;
  nlohmann::json body = messageRequestBody();
  // Left is the field name the service receives, right the key under which the caller's parameters
  // hold the value.
  static constexpr std::pair<const char*, const char*> kFields[] = {
      {"msg_id", kOLPStatisticsMsgIDKey},
      {"msg_type", kOLPStatisticsMsgTypeKey},
      {"num_display", kOLPStatisticsDisplayTimesKey},
      {"num_open_full", kOLPStatisticsFullClickTimesKey},
      {"num_open_top", kOLPStatisticsTopClickTimesKey},
      {"num_open_bottom", kOLPStatisticsBottomClickTimesKey},
      {"num_close", kOLPStatisticsSkipClickTimesKey},
      {"num_duration", kOLPStatisticsDisPlayDurationKey},
      {"num_custom", kOLPStatisticsCustomClickTimesKey},
  };
  // A parameter that was not given is sent as null, not left out. value() throws on anything but
  // an object, which the check at the top rules out.
  for (const auto& [field, key] : kFields) body[field] = params->value(key, nlohmann::json());
  internal::postMessageRequest(
      internal::kStatisticsPath, body,
      [response = std::move(response)](std::optional<nlohmann::json> reply, std::optional<foundation::Error> error) {
        if (!reply) {
          logPush(olcommon::kLogFlagError, "push_innermessage_error1", "(null)", requestFailure(internal::kStatisticsPath, error));
          if (response) response(std::nullopt, std::move(error));
          return;
        }
        // Any reply is handed on unread, even one that reports a failure, so the caller has to
        // check "success" before it treats the counts as delivered.
        if (response) response(std::move(reply), std::nullopt);
      });
}

}  // namespace notivo
