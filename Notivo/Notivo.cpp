/*
 * Connects the push library's public calls to one shared instance and to the modules behind it.
 * The instance keeps the current payload, session and token under one mutex, and lifecycle
 * observers drive it: becoming active reports the payload and hands a known token over again,
 * while resigning active or terminating forgets the payload. Payloads come in through the launch
 * options or on arrival, tokens through registerDeviceToken(). The observers exist only once
 * sharedInstance() has been reached, which startWithAppkey() does first.
 */
#include "Notivo/Notivo.h"

#include "Notivo/InApp/Display/OLPCardMessage.h"
#include "Notivo/InApp/Display/OLPLaunchMessage.h"
#include "Notivo/OLPAlertView.h"
#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPComponent.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/OLPIntermediateLogic.h"
#include "Notivo/OLPTools.h"
#include "Notivo/OLPushManager.h"
#include "Notivo/internal/PushLayer.h"
#include "Notivo/internal/PushLog.h"
#include "Notivo/internal/SystemVersion.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/UserNotifications/NotificationState.h"
#include "platform/UserNotifications/UNUserNotificationCenter.h"
#include "platform/device/Device.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace notivo {
namespace {

using internal::logPush;
using olcommon::kLogFlagError;
using olcommon::kLogFlagInfo;


// Observes the application's lifecycle on the device's centre for as long as it is held.
std::shared_ptr<void> observeApplication(NotivoInstance& instance) {
  std::shared_ptr<device::Device> device = device::Device::currentShared();
  foundation::NotificationCenter& center = device->notificationCenter();
  const std::shared_ptr<void> application = ui::Application::shared().object();
  std::vector<foundation::NotificationCenter::Token> tokens = {
      center.addObserver(ui::UIApplicationDidBecomeActiveNotification, [&instance](const auto&) { instance.startApp(); },
                         application),
      center.addObserver(ui::UIApplicationWillResignActiveNotification, [&instance](const auto&) { instance.stopApp(); },
                         application),
      center.addObserver(ui::UIApplicationWillTerminateNotification, [&instance](const auto&) { instance.stopApp(); },
                         application)};
  // A shared_ptr made from null with a deleter still runs the deleter when its last copy goes, so
  // this handle owns no object and only removes the observers. The weak pointer keeps the handle
  // from prolonging the device's life.
  return std::shared_ptr<void>(nullptr, [weak = std::weak_ptr<device::Device>(device), tokens](void*) {
    if (std::shared_ptr<device::Device> live = weak.lock()) {
      for (foundation::NotificationCenter::Token token : tokens) live->notificationCenter().removeObserver(token);
    }
  });
}

}  // namespace

NotivoInstance::NotivoInstance() {
  logPush(kLogFlagInfo, "push_notivo_info1", kPushSdkVersion);
  OLPInstallation::currentInstallation();
  OLPCoreData::sharedInstance();
  // Comes last, so no notification can reach an instance whose constructor still has work to do.
  observers_ = observeApplication(*this);
}

// observers_ is declared last and so destroyed first: the callbacks that refer to this instance
// are removed before the mutex and the guarded fields go. Keep it last when adding members.
NotivoInstance::~NotivoInstance() = default;

void NotivoInstance::startApp() {
  if (OLPInstallation::currentInstallation().badgeClear()) ui::Application::shared().setApplicationIconBadgeNumber(0);
  std::optional<std::string> token;
  std::optional<OLPushMessage> message;
  {
    // Copies are taken and the lock released because registerDeviceToken() leads to takeToken(),
    // which locks the same non-recursive mutex and would deadlock. takeToken() also sets
    // tokenRegistering_, so a second start without a stop in between hands nothing over.
    std::lock_guard lock(mutex_);
    if (curToken_ && !curToken_->empty() && !tokenRegistering_) token = curToken_;
    message = curMessage_;
  }
  if (token) Notivo::registerDeviceToken(token);
  olcommon::OLWorkDispatch::sendEvent({}, olcommon::kEventDeviceInformation, nullptr);
  // No payload sends an empty click, a foreign one sends none. The payload is not cleared here; it
  // stays until stopApp() or the next setCurMessage().
  if (!message) return OLPNetworkLogic::sendClickMsgId(std::nullopt, kClickActionOpened, 0);
  if (message->isFromOstrel()) OLPIntermediateLogic::prepareForClickReport(*message);
}

// curToken_ and lastClickMsgId_ survive: startApp() needs the first for the new hand-over, and the
// second still holds back a repeated click report.
void NotivoInstance::stopApp() {
  std::lock_guard lock(mutex_);
  curMessage_.reset();
  curSession_.reset();
  tokenRegistering_ = false;
  todayLaunch_ = false;
}

bool NotivoInstance::tokenRegistering() const {
  std::lock_guard lock(mutex_);
  return tokenRegistering_;
}

bool NotivoInstance::todayLaunch() const {
  std::lock_guard lock(mutex_);
  return todayLaunch_;
}

std::optional<OLPushMessage> NotivoInstance::curMessage() const {
  std::lock_guard lock(mutex_);
  return curMessage_;
}

void NotivoInstance::setCurMessage(std::optional<OLPushMessage> message) {
  std::lock_guard lock(mutex_);
  curMessage_ = std::move(message);
}

std::optional<OLPSession> NotivoInstance::curSession() const {
  std::lock_guard lock(mutex_);
  return curSession_;
}

void NotivoInstance::setCurSession(std::optional<OLPSession> session) {
  std::lock_guard lock(mutex_);
  curSession_ = std::move(session);
}

std::optional<std::string> NotivoInstance::curToken() const {
  std::lock_guard lock(mutex_);
  return curToken_;
}

// Token and flag change under one lock; otherwise startApp() could see the new token as not handed
// over and register it twice.
void NotivoInstance::takeToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  curToken_ = token;
  tokenRegistering_ = true;
}

// Comparing and storing under one lock keeps two callers with the same id from both getting true.
// Only the latest id is remembered: a, a, b, a gives true, false, true, true.
bool NotivoInstance::takeClickMsgId(const std::string& msgId) {
  std::lock_guard lock(mutex_);
  if (msgId == lastClickMsgId_) return false;
  lastClickMsgId_ = msgId;
  return true;
}

NotivoInstance& Notivo::sharedInstance() {
  internal::PushLayer& layer = internal::pushLayer();
  return internal::madeOnce(layer.notivoOnce, layer.notivo, [] { return std::make_shared<NotivoInstance>(); });
}

void Notivo::startWithAppkey(const std::string& appKey) {
  sharedInstance();
  OLPInstallation::currentInstallation().setAppKey(appKey);
  OLPushManager::clearTokenDataIfPushNotEnabled();
  // Without a token this skips takeToken() and the comparison with the stored one, and goes
  // straight to OLPIntermediateLogic.
  registerDeviceToken(std::nullopt);
}

void Notivo::setLogEnabled(bool enabled) {
  olcommon::sdk_log_register_component(olcommon::kLogComponentPush, kPushLogPrefix, kPushSdkVersion);
  olcommon::sdk_log_set_component_level(olcommon::kLogComponentPush,
                                        enabled ? olcommon::kLogLevelAll : olcommon::kLogLevelNone);
}

// Only stores the payload; startApp() reports it later, unless stopApp() comes first. Options
// without a payload object leave the current message as it was.
void Notivo::setLaunchOptions(const nlohmann::json& launchOptions) {
  if (!launchOptions.is_object()) return;
  const auto payload = launchOptions.find(ui::UIApplicationLaunchOptionsRemoteNotificationKey);
  if (payload == launchOptions.end() || !payload->is_object()) return;
  sharedInstance().setCurMessage(OLPushMessage::initWithPushDictionary(*payload));
  logPush(kLogFlagInfo, "push_notivo_debug1", internal::compactJSON(*payload));
}

// Badge is added whatever the bits say and unknown bits are dropped: types 2 gives 2 | 1 = 3, and
// types 8 gives 1. Types 0 counts as no choice and asks for everything.
unsigned Notivo::authorizationOptions(const std::optional<NotivoRegisterEntity>& entity) {
  if (!entity || entity->types() == 0) return usernotifications::kAllKinds;
  return static_cast<unsigned>((entity->types() & usernotifications::kKindSound) |
                               (entity->types() & usernotifications::kKindAlert) | usernotifications::kKindBadge);
}

void Notivo::registerForRemoteNotificationsWithLaunchOptions(const nlohmann::json& launchOptions,
                                                             const std::optional<NotivoRegisterEntity>& entity,
                                                             NotivoRegisterCompletion completionHandler) {
  // Done first, so that none of the early returns below can skip the launch payload.
  setLaunchOptions(launchOptions);
  const unsigned options = authorizationOptions(entity);
  auto& center = usernotifications::UNUserNotificationCenter::currentNotificationCenter();
  center.requestAuthorizationWithOptions(
      options, [completionHandler = std::move(completionHandler)](bool granted, std::optional<foundation::Error> error) {
        if (completionHandler) completionHandler(granted, std::move(error));
      });
  // Without categories the version does not matter. With them, 7.1 stops after the permission
  // request, 9.3 passes them to initWithCategories(), and 10.0 sets them on the centre and passes
  // an empty set on. There, types 0 still asks for permission but ends without
  // initWithCategories().
  if (!entity || !entity->categories()) return OLPushManager::initWithCategories({}, options, options);
  const double version = internal::osVersionNumber();
  if (version < 8.0) return;
  if (version < 10.0) return OLPushManager::initWithCategories(*entity->categories(), options, options);
  center.setNotificationCategories(*entity->categories());
  if (entity->types() != 0) OLPushManager::initWithCategories({}, options, options);
}

void Notivo::unregisterForRemoteNotifications() { ui::Application::shared().unregisterForRemoteNotifications(); }

void Notivo::registerDeviceToken(const std::optional<std::string>& deviceToken) {
  if (deviceToken) {
    // Kept even when it equals the stored token, so that startApp() has it after a resign. An
    // equal token goes no further than the next line.
    sharedInstance().takeToken(*deviceToken);
    if (deviceToken == OLPCoreData::sharedInstance().token()) return;
  }
  OLPIntermediateLogic::registerDeviceToken(deviceToken);
}

void Notivo::didReceiveRemoteNotification(const nlohmann::json& userInfo) {
  const OLPushMessage message = OLPushMessage::initWithPushDictionary(userInfo);
  // Stored before the checks, so even a foreign payload replaces the current one. One that arrives
  // while the application is not active waits here for startApp() to report it.
  sharedInstance().setCurMessage(message);
  if (!message.isFromOstrel()) {
    logPush(kLogFlagError, "push_notivo_error1");
    return;
  }
  if (ui::Application::shared().applicationState() != ui::ApplicationState::active) return;
  // Reported before the alert is considered, so neither a switched-off alert nor a missing window
  // holds the click back.
  OLPIntermediateLogic::prepareForClickReport(message);
  logPush(kLogFlagInfo, "push_notivo_debug3", message.description());
  if (!OLPInstallation::currentInstallation().autoAlert()) return;
  const foundation::Bundle& bundle = foundation::Bundle::main();
  if (!OLPAlertView::showWithTitle(bundle.localizedString("Notification"), message.alert().value_or(""), [](long) {},
                                   bundle.localizedString("OK"), {})) {
    internal::logPushLine(olcommon::kLogFlagWarning, "No window to show the alert of message %@ on.", *message.msgId());
  }
}

void Notivo::sendClickReportForRemoteNotification(const nlohmann::json& userInfo) {
  const OLPushMessage message = OLPushMessage::initWithPushDictionary(userInfo);
  // The origin is checked first, so a foreign payload neither has its id dereferenced nor replaces
  // the last reported id. Foreign and repeated payloads both end at the log line below.
  if (message.isFromOstrel() && sharedInstance().takeClickMsgId(*message.msgId())) {
    return OLPIntermediateLogic::prepareForClickReport(message);
  }
  logPush(kLogFlagInfo, "push_notivo_debug4", message.msgId().value_or(""));
}

void Notivo::setBadgeClear(bool clear) { OLPInstallation::currentInstallation().setBadgeClear(clear); }

void Notivo::setAutoAlert(bool alert) { OLPInstallation::currentInstallation().setAutoAlert(alert); }

void Notivo::getTags(OLPTagsResponse response) { OLPNetworkLogic::getTags(std::move(response)); }

void Notivo::addTags(const nlohmann::json& tags, OLPTagResponse response) {
  OLPNetworkLogic::addTags(tags, std::move(response));
}

void Notivo::deleteTags(const nlohmann::json& tags, OLPTagResponse response) {
  OLPNetworkLogic::deleteTags(tags, std::move(response));
}

void Notivo::addWeightedTags(const nlohmann::json& tags, OLPTagResponse response) {
  OLPNetworkLogic::addWeightedTags(tags, std::move(response));
}

void Notivo::deleteWeightedTags(const nlohmann::json& names, OLPTagResponse response) {
  OLPNetworkLogic::deleteWeightedTags(names, std::move(response));
}

void Notivo::getWeightedTags(OLPTagResponse response) { OLPNetworkLogic::getWeightedTags(std::move(response)); }

void Notivo::addAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response) {
  OLPNetworkLogic::addAlias(alias, type, std::move(response));
}

void Notivo::setAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response) {
  OLPNetworkLogic::setAlias(alias, type, std::move(response));
}

void Notivo::removeAlias(const nlohmann::json& alias, const nlohmann::json& type, OLPAliasResponse response) {
  OLPNetworkLogic::removeAlias(alias, type, std::move(response));
}

void Notivo::addLaunchMessage() { OLPLaunchMessage::initLaunchMessage(); }

void Notivo::addCardMessageWithLabel(const nlohmann::json& label) { OLPCardMessage::initCardMessageWithLabel(label); }

void Notivo::addCustomCardMessageWithPortraitSize(ui::Size portraitSize, ui::Size landscapeSize,
                                                  std::shared_ptr<ui::Button> closeBtn, const nlohmann::json& label,
                                                  bool olCustomCloseButtonDisplayMode) {
  OLPCardMessage::initCustomCardMessageWithPortraitSize(portraitSize, landscapeSize, std::move(closeBtn), label,
                                                        olCustomCloseButtonDisplayMode);
}

void Notivo::addPlainTextCardMessageWithTitleFont(std::optional<ui::Font> titleFont, std::optional<ui::Font> contentFont,
                                                  std::optional<ui::Font> buttonFont, const nlohmann::json& label) {
  OLPCardMessage::initPlainTextCardMessageWithTitleFont(titleFont, contentFont, buttonFont, label);
}

void Notivo::openDebugMode(bool debugMode) {
  // Launch and card messages each take their own setting, so both calls are needed.
  OLPLaunchMessage::setDebugMode(debugMode);
  OLPCardMessage::setDebugMode(debugMode);
}

void Notivo::setWebViewClassString(const std::string& className) {
  OLPLaunchMessage::setWebViewClassString(className);
  OLPCardMessage::setWebViewClassString(className);
}

}  // namespace notivo
