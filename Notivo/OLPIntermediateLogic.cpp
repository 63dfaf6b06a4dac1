/*
 * Turns a token hand-over or push start into at most one register or launch report, and a push
 * message into at most one click report. The choice rests on the tokens, policy and daily marks in
 * OLPCoreData. The daily marks are read here, and the register mark may be cleared, but neither is
 * set.
 */
#include "Notivo/OLPIntermediateLogic.h"

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/OLPushMessage.h"
#include "Notivo/internal/PushLog.h"

namespace notivo {
namespace {

constexpr std::int64_t kRegisterDaily = 0;
constexpr std::int64_t kLaunchEveryTime = 2;

}  // namespace

void OLPIntermediateLogic::registerDeviceToken(const std::optional<std::string>& token) {
  OLPCoreData& coreData = OLPCoreData::sharedInstance();
  const std::optional<std::string> stored = coreData.token();
  const std::optional<std::string> old = coreData.oldToken();
  if (!token) {
    if (!coreData.launchDailySended()) OLPNetworkLogic::sendLaunch(stored, old);
    return;
  }
  OLPInstallation& installation = OLPInstallation::currentInstallation();
  installation.setDeviceTokenData(token);
  // Both sides are optionals of raw bytes, so a first token differs from an empty store and takes
  // the path of a changed token.
  if (token == stored) {
    installation.setOldDeviceTokenData(old);
    const std::int64_t policy = coreData.reportPolicy();
    if (policy == kRegisterDaily && !coreData.registerDailySended()) OLPNetworkLogic::sendRegister(token, old);
    if (policy == kLaunchEveryTime) OLPNetworkLogic::sendLaunch(token, old);
    return;
  }
  // A changed token is reported whatever the day.
  installation.setOldDeviceTokenData(stored);
  // A mark left by the replaced token would otherwise hold back a repeat of the new one today
  // under policy 0.
  coreData.clearRegisterSendedDate();
  coreData.setToken(token);
  // stored was copied before setToken, so it still holds the replaced token: after A, B, C the
  // pair is C with old B.
  coreData.setOldToken(stored);
  OLPNetworkLogic::sendRegister(token, stored);
}

void OLPIntermediateLogic::prepareForClickReport(const OLPushMessage& message) {
  if (!message.isFromOstrel()) {
    internal::logPush(olcommon::kLogFlagDebug, "push_notivo_debug12");
    return;
  }
  if (message.clickPolicy() == 0) OLPNetworkLogic::sendClickMsgId(message.msgId(), kClickActionOpened, message.ts());
}

}  // namespace notivo
