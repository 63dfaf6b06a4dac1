// The alias operations of the push service.

#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/internal/PushLog.h"
#include "Notivo/internal/ServiceOperation.h"
#include "OLCommon/OLUtils.h"

namespace notivo {
namespace {

using internal::logPush;
using internal::ServiceOperation;

// What sets one alias operation apart for runAlias. The response handler keeps a reference to it,
// so an instance must outlive the request, as the constants below do.
struct AliasOperation {
  ServiceOperation service;
  const char* bodyLogName;  // how the body's log line names it
  long noTokenError;
};

// A missing device token is answered here as bad input, while the other two operations answer
// kOLPErrorNoDeviceToken; callers see the difference in the error code.
const AliasOperation kAddAlias{{"addAlias", "/alias", "kOLPADUserDefaultKeyForAddAliasPostTime",
                                "kOLPADUserDefaultKeyForAddAliasPostLimited", 1},
                               "addAlias",
                               kOLPErrorBadInput};
const AliasOperation kSetAlias{{"setAlias", "/alias/set", "kOLPADUserDefaultKeyForSetAliasPostTime",
                                "kOLPADUserDefaultKeyForSetAliasPostLimited", 1},
                               "setAlias",
                               kOLPErrorNoDeviceToken};
const AliasOperation kRemoveAlias{{"removeAlias", "/alias/delete", "kOLPADUserDefaultKeyForRemoveAliasPostTime",
                                   "kOLPADUserDefaultKeyForRemoveAliasPostLimited", 1},
                                  "romoveAlias",
                                  kOLPErrorNoDeviceToken};

// A value of another kind counts as empty, so a type given as the number 5 is treated like no
// type. The kind is tested first because get<std::string>() throws on anything but a text.
bool emptyText(const nlohmann::json& value) { return !value.is_string() || value.get<std::string>().empty(); }

// Checks the type, then the alias, then the device token, and stops at the first failure. An empty
// alias without a token is therefore answered as bad input, not as a missing token.
void runAlias(const AliasOperation& operation, const nlohmann::json& alias, const nlohmann::json& type,
              OLPAliasResponse response) {
  const std::string name = operation.service.name;
  auto fail = [&](long code) {
    if (response) response(std::nullopt, OLPTools::errorWithType(code));
  };
  std::optional<std::string> checkedType;
  // An empty type is only a warning, and the request then goes out without a "type" field. A type
  // that is given but does not pass the check ends the call.
  if (emptyText(type)) {
    logPush(olcommon::kLogFlagWarning, "push_tagandalias_warning1", name + " type");
  } else if (!(checkedType = OLPTools::getStringWithAliasType(type))) {
    return fail(kOLPErrorBadInput);
  }
  if (emptyText(alias)) {
    logPush(olcommon::kLogFlagWarning, "push_tagandalias_warning1", name + " name");
    return fail(kOLPErrorBadInput);
  }
  const std::optional<std::string> checkedAlias = OLPTools::getStringWithAlias(alias);
  if (!checkedAlias) return fail(kOLPErrorBadInput);
  if (!internal::knownDeviceToken()) {
    logPush(olcommon::kLogFlagError, "push_tagandalias_error1", name);
    return fail(operation.noTokenError);
  }
  nlohmann::json extra = {{"alias", *checkedAlias}};
  if (checkedType) extra["type"] = *checkedType;
  // The handler runs after this function has returned, so it owns copies of the two texts and of
  // the response.
  internal::postLimited(
      operation.service, operation.bodyLogName, internal::serviceBody(extra),
      [&operation, response, aliasText = *checkedAlias, typeText = checkedType.value_or("")](
          std::optional<nlohmann::json> result, std::optional<foundation::Error> error) {
        if (!result) {
          logPush(olcommon::kLogFlagError, "push_tagandalias_error6", aliasText, typeText);
          if (response) response(std::nullopt, std::move(error));
          return;
        }
        logPush(olcommon::kLogFlagDebug, "push_tagandalias_debug3", aliasText, typeText);
        // Stored before the response runs, so a repeated call made from inside the response
        // already finds the new post time. A failed exchange stores nothing.
        internal::storePostTime(operation.service, *result);
        if (response) response(std::move(result), std::nullopt);
      });
}

}  // namespace

void OLPNetworkLogic::addAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response) {
  runAlias(kAddAlias, alias, type, std::move(response));
}

void OLPNetworkLogic::setAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response) {
  runAlias(kSetAlias, alias, type, std::move(response));
}

void OLPNetworkLogic::removeAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response) {
  runAlias(kRemoveAlias, alias, type, std::move(response));
}

}  // namespace notivo
