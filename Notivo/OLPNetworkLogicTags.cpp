// The tag and weighted-tag operations of the push service.

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/OLPUtils.h"
#include "Notivo/internal/PushLog.h"
#include "Notivo/internal/ServiceOperation.h"

namespace notivo {
namespace {

using internal::logPush;
using internal::remainOf;
using internal::ServiceOperation;
using olcommon::kLogFlagDebug;
using olcommon::kLogFlagError;

// Each operation has its own pair of keys, so the post time kept for one does not overwrite
// another's. These constants live as long as the program, which the handlers need because they
// hold them by reference.
constexpr ServiceOperation kGetTags{"getTags", "/tag/get", "kOLPADUserDefaultKeyForgetTagsPostTime",
                                    "kOLPADUserDefaultKeyForgetTagsPostLimited", 1};
constexpr ServiceOperation kAddTags{"addTags", "/tag/add", "kOLPADUserDefaultKeyForAddTagsPostTime",
                                    "kOLPADUserDefaultKeyForAddTagsPostLimited", 1};
constexpr ServiceOperation kDeleteTags{"deleteTags", "/tag/delete", "kOLPADUserDefaultKeyForDeleteTagsPostTime",
                                       "kOLPADUserDefaultKeyForDeleteTagsPostLimited", 1};
constexpr ServiceOperation kAddWeightedTags{"addWeightedTags", "/tagplus/incr",
                                            "kOLPADUserDefaultKeyForAddWeightedTagsLastPostTime",
                                            "kOLPADUserDefaultKeyForAddWeightedTagsInterval", 0};
constexpr ServiceOperation kGetWeightedTags{"getWeightedTags", "/tagplus/list",
                                            "kOLPADUserDefaultKeyForgetWeightedTagsLastPostTime",
                                            "kOLPADUserDefaultKeyForgetWeightedTagsInterval", 0};
constexpr ServiceOperation kDeleteWeightedTags{"deleteWeightedTags", "/tagplus/delete",
                                               "kOLPADUserDefaultKeyForDeleteWeightedTagsLastPostTime",
                                               "kOLPADUserDefaultKeyForDeleteWeightedTagsInterval", 0};

using ResultHandler = std::function<void(const nlohmann::json& result)>;

// The checks after the input's, then the post. `failed` answers an error; `answered` a result.
void runTagOperation(const ServiceOperation& operation, const nlohmann::json& extra,
                     const std::function<void(foundation::Error)>& failed, ResultHandler answered) {
  // The token is checked before the policy: with no token and a tag policy of 1, the answer is
  // kOLPErrorNoDeviceToken. Both refusals call failed before this function returns, so it may run
  // inside the caller's own call.
  if (!internal::knownDeviceToken()) {
    logPush(kLogFlagError, "push_tagandalias_error1", std::string(operation.name));
    return failed(OLPTools::errorWithType(kOLPErrorNoDeviceToken));
  }
  if (OLPCoreData::sharedInstance().tagPolicy() == 1) {
    logPush(kLogFlagError, "push_tagandalias_error2", std::string(operation.name));
    return failed(OLPTools::errorWithType(kOLPErrorTagPolicy));
  }
  // When the rate limit holds the operation back, neither failed nor answered runs. Otherwise the
  // handler below picks exactly one of them, depending on whether there is a result.
  internal::postLimited(operation, operation.name, internal::serviceBody(extra),
                        [&operation, failed, answered = std::move(answered)](std::optional<nlohmann::json> result,
                                                                             std::optional<foundation::Error> error) {
                          if (!result) {
                            logPush(kLogFlagError, "push_tagandalias_error3", std::string(operation.name),
                                    error ? error->localizedDescription : std::string());
                            // failed takes an error by value, so a missing one is filled in with
                            // kOLPErrorNoResponse.
                            return failed(error.value_or(OLPTools::errorWithType(kOLPErrorNoResponse)));
                          }
                          logPush(kLogFlagDebug, "push_tagandalias_debug2", std::string(operation.name), internal::compactJSON(*result));
                          answered(*result);
                        });
}

// Adapts a response to the error-only form that runTagOperation takes. It holds a copy, so it
// serves both an immediate refusal and a failure after the exchange. The test for an empty
// response matters, as calling an empty std::function throws.
std::function<void(foundation::Error)> failedWith(const OLPTagResponse& response) {
  return [response](foundation::Error error) {
    if (response) response(std::nullopt, -1, std::move(error));
  };
}

// Result and error are independent here: a refusal by the server passes both, so the caller can
// still read the server's object.
void answer(const OLPTagResponse& response, std::optional<nlohmann::json> result, std::int64_t remain,
            std::optional<foundation::Error> error = std::nullopt) {
  if (response) response(std::move(result), remain, std::move(error));
}

// The weighted-tag answers keep "remain" in "data", and an "interval" of "0" changes nothing.
std::int64_t weightedRemain(const nlohmann::json& result) {
  // For example {"data":{"remain":5}} gives 5, while an answer without "data", or whose "data"
  // lacks "remain", gives -1 for unknown.
  const nlohmann::json data = OLPUtils::getDictionaryFromDictionary(result, "data");
  return data.contains("remain") ? remainOf(data) : -1;
}

void storeWeightedPostTime(const ServiceOperation& operation, const nlohmann::json& result) {
  // Only the text "0" is skipped; a number 0 or a missing interval still goes to storePostTime.
  // value() throws on anything but an object, so callers must check is_object() first.
  if (result.value("interval", nlohmann::json()) != "0") internal::storePostTime(operation, result);
}

// Accepts true and any non-zero number, so 1 counts as success. 0, a missing status and texts such
// as "true" do not. The result must be an object, as for storeWeightedPostTime.
bool statusTrue(const nlohmann::json& result) {
  const nlohmann::json status = result.value("status", nlohmann::json());
  return (status.is_boolean() && status.get<bool>()) || (status.is_number() && status.get<double>() != 0);
}

// The answer of the weighted-tag add and delete.
ResultHandler weightedChangeAnswer(const ServiceOperation& operation, OLPTagResponse response) {
  return [&operation, response](const nlohmann::json& result) {
    // JSON that is not an object, such as a list, is handed over as it came, with no error; this
    // return also keeps it from the value() calls below, which would throw.
    if (!result.is_object()) return answer(response, result, -1);
    // Stored before the status is judged, so a change that the server refuses also updates the
    // post time.
    storeWeightedPostTime(operation, result);
    if (statusTrue(result)) return answer(response, result, weightedRemain(result));
    logPush(kLogFlagError, "push_tagandalias_error3", std::string(operation.name), OLPUtils::getStringFromDictionary(result, "msg"));
    answer(response, result, weightedRemain(result), OLPTools::errorWithType(kOLPErrorServerFailure));
  };
}

}  // namespace

void OLPNetworkLogic::getTags(OLPTagsResponse response) {
  auto failed = [response](foundation::Error error) {
    if (response) response(std::nullopt, -1, std::move(error));
  };
  runTagOperation(kGetTags, nlohmann::json::object(), failed, [response](const nlohmann::json& result) {
    // Comes before the test for an empty response, so a call whose caller wants no answer still
    // records its post time.
    internal::storePostTime(kGetTags, result);
    if (!response) return;
    if (!result.is_object()) return response(std::set<std::string>(), -1, std::nullopt);
    // The server sends the tags as one text with commas; "a,,b" becomes the set of a and b, with
    // the empty piece left out.
    response(OLPTools::getTagsWithString(OLPUtils::getStringFromDictionary(result, "tags")), remainOf(result), std::nullopt);
  });
}

void OLPNetworkLogic::addTags(const nlohmann::json& tags, OLPTagResponse response) {
  const std::optional<std::string> joined = OLPTools::getStringWithTags(tags);
  // Input is judged before runTagOperation, so a tag of 129 bytes is answered as bad input even
  // when the device token is missing too.
  if (!joined || joined->empty()) return failedWith(response)(OLPTools::errorWithType(kOLPErrorBadInput));
  runTagOperation(kAddTags, {{"tags", *joined}}, failedWith(response), [response](const nlohmann::json& result) {
    if (!result.is_object()) return answer(response, result, -1);
    const std::string success = OLPUtils::getStringFromDictionary(result, "success");
    // Only "ok" stores the post time, so a "fail" does not start a new wait. An answer with
    // neither word, such as {"errors":"no such device"}, reaches no branch and the response is not
    // called.
    if (success == "ok") {
      internal::storePostTime(kAddTags, result);
      answer(response, result, remainOf(result));
    } else if (success == "fail") {
      answer(response, result, remainOf(result), OLPTools::errorWithType(kOLPErrorServerFailure));
    }
  });
}

void OLPNetworkLogic::deleteTags(const nlohmann::json& tags, OLPTagResponse response) {
  const std::optional<std::string> joined = OLPTools::getStringWithTags(tags);
  if (!joined || joined->empty()) return failedWith(response)(OLPTools::errorWithType(kOLPErrorBadInput));
  runTagOperation(kDeleteTags, {{"tags", *joined}}, failedWith(response), [response](const nlohmann::json& result) {
    if (!result.is_object()) return answer(response, result, -1);
    // Unlike addTags, this does not read "success": any object stores the post time and is
    // answered without an error.
    internal::storePostTime(kDeleteTags, result);
    answer(response, result, remainOf(result));
  });
}

void OLPNetworkLogic::addWeightedTags(const nlohmann::json& tags, OLPTagResponse response) {
  const std::optional<nlohmann::json> checked = OLPTools::handleWeightedTags(tags);
  if (!checked || checked->empty()) return failedWith(response)(OLPTools::errorWithType(kOLPErrorBadInput));
  // The weights stay a JSON object, such as {"w":-10}, instead of being joined to a text. The
  // inner braces begin with a text, so nlohmann::json builds an object with the key "tags" and not
  // an array.
  runTagOperation(kAddWeightedTags, {{"tags", *checked}}, failedWith(response),
                  weightedChangeAnswer(kAddWeightedTags, response));
}

void OLPNetworkLogic::deleteWeightedTags(const nlohmann::json& names, OLPTagResponse response) {
  // A delete needs only the names, so they travel as one joined text, and the server's answer is
  // read by the same handler as for the add.
  const std::optional<std::string> joined = OLPTools::getStringWithWeightedTags(names);
  if (!joined || joined->empty()) return failedWith(response)(OLPTools::errorWithType(kOLPErrorBadInput));
  runTagOperation(kDeleteWeightedTags, {{"tags", *joined}}, failedWith(response),
                  weightedChangeAnswer(kDeleteWeightedTags, response));
}

void OLPNetworkLogic::getWeightedTags(OLPTagResponse response) {
  runTagOperation(kGetWeightedTags, nlohmann::json::object(), failedWith(response), [response](const nlohmann::json& result) {
    if (!result.is_object()) return answer(response, std::nullopt, -1);
    // As with the weighted changes, the post time is stored before the status is read, so a
    // refused listing counts as well.
    storeWeightedPostTime(kGetWeightedTags, result);
    if (!statusTrue(result)) {
      logPush(kLogFlagError, "push_tagandalias_error3", std::string(kGetWeightedTags.name),
              OLPUtils::getStringFromDictionary(result, "msg"));
      return answer(response, std::nullopt, weightedRemain(result));
    }
    const nlohmann::json data = OLPUtils::getDictionaryFromDictionary(result, "data");
    if (!data.contains("tags")) return;
    const nlohmann::json tags = OLPUtils::getDictionaryFromDictionary(data, "tags");
    // An empty list of tags is answered as no result rather than as an empty object, so callers
    // must not take a missing result for a failed exchange.
    answer(response, tags.empty() ? std::nullopt : std::optional(tags), weightedRemain(result));
  });
}

}  // namespace notivo
