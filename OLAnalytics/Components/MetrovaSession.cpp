/*
 * Turns the application's notifications into a session with three states and passes the resulting
 * work to the engine. A start registers the observers and opens the first session; from then on
 * sessionStatus_ decides whether becoming active means a new session or a new launch. Starts,
 * sign-ins and sign-offs go through the main queue, where the application state is read, while a
 * resign sends the session's length to the engine directly. A terminate or a crash skips that
 * message and runs the stop on the work queue at once. lastLaunchTime_ is the start from which the
 * length is measured.
 */
#include "OLAnalytics/Components/MetrovaSession.h"

#include "OLAnalytics/Components/OLAOCTools.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/MetrovaInternal.h"
#include "OLAnalytics/internal/AnalyticsLayer.h"
#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLHelper.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/DeviceObservation.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/objc/Registry.h"
#include "platform/ui/Application.h"

namespace olanalytics {
namespace {

using internal::logAnalytics;

constexpr std::size_t kMaxPuidLength = 64;
constexpr std::size_t kMaxProviderLength = 32;
constexpr const char* kAdhocProvider = "_adhoc";

// Characters as the platform's strings count them: UTF-16 units.
std::size_t utf16Length(const std::string& text) {
  // Works on UTF-8: continuation bytes (10xxxxxx) add nothing, a lead byte adds one unit, and a
  // four-byte lead adds a second. "u" gives 1, "é" (two bytes) gives 1, an emoji of four bytes
  // gives 2.
  std::size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++units;  // a sequence starts
    if ((byte & 0xF8) == 0xF0) ++units;  // four bytes: a surrogate pair
  }
  return units;
}

double nowMilliseconds() { return static_cast<double>(olcommon::OLUtils::UTCIntervalMS()); }

void sendToEngine(std::any object, std::int32_t type) {
  olcommon::OLWorkDispatch::sendEvent(std::move(object), type, MetrovaInternal::sharedInstance());
}

// Observes a notification of the application for the session of this library context.
std::shared_ptr<void> observeApplication(const char* name, void (MetrovaSession::*handler)(const foundation::Notification*)) {
  // The observer holds the library weakly, so it does not keep it alive, and a notification after
  // its end is dropped. The handler runs on the shared session looked up at delivery.
  std::weak_ptr<olcommon::LibraryContext> library = olcommon::LibraryContext::currentShared();
  return olcommon::internal::observeNotification(
      olcommon::LibraryContext::current().deviceShared(), name,
      [library, handler](const foundation::Notification& notification) {
        if (library.lock()) (MetrovaSession::sharedInstance().*handler)(&notification);
      },
      ui::Application::shared().object());
}

}  // namespace

// The start time is never left at 0, so a resign before any session measures from here and not
// from 1970.
MetrovaSession::MetrovaSession() : lastLaunchTime_(nowMilliseconds()) {}

MetrovaSession::~MetrovaSession() = default;

MetrovaSession& MetrovaSession::sharedInstance() {
  internal::AnalyticsLayer& layer = internal::analyticsLayer();
  // The layer owns the session; the once flag lives beside it, so threads that ask at the same
  // time get the same object.
  std::call_once(layer.sessionOnce, [&] { layer.session = std::make_shared<MetrovaSession>(); });
  return *layer.session;
}

void MetrovaSession::startAnalyticsWithAppkey(const std::string& appkey) {
  if (appkey.empty()) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error19");
    return;
  }
  // Runs on each call with a key, ahead of the once flag: a later call can still change the
  // scenario type but does not start again.
  setScenarioType(objc::lookUpClass(olcommon::internal::kGameAnalyticsClass) ? 1 : 0);
  std::call_once(internal::analyticsLayer().sessionStart, [&] { startWithAppkey(appkey); });
}

void MetrovaSession::startWithAppkey(const std::string& appkey) {
  logAnalytics(olcommon::kLogFlagDebug, "analytics_init_debug1", olcommon::OLHelper::sdkVersionString(),
               olcommon::OLHelper::appVersionString());
  // Reached by a direct call without a key: the hooks are still set up, but no observer is
  // registered and no session begins.
  if (appkey.empty()) {
    MetrovaApp::sharedInstance().noAppKeyException();
    OLAOCTools::setupHook();
    return;
  }
  const double nowSeconds = olcommon::LibraryContext::current().device().clock().secondsSince1970();
  // A value already cached is kept; a missing one gets the time of this start, in seconds where
  // the session's own times are milliseconds.
  for (const char* key : {"olSeparatedTime", "olTkSeparatedTime"}) {
    if (!olcommon::OLConfigureCache::objectWithKey(key)) olcommon::OLConfigureCache::setObject(nowSeconds, key);
  }
  MetrovaSession& session = sharedInstance();
  session.registerObservers();
  // The first session does not wait for a notification. A become-active that follows finds it
  // running and counts as a new launch.
  session.ensureSessionLaunch();
  OLAOCTools::setupHook();
}

void MetrovaSession::registerObservers() {
  // The exchange lets one caller through even when two arrive together, so a notification is not
  // handled twice.
  if (observerRegistered_.exchange(true)) return;
  activeObserver_ = observeApplication(ui::UIApplicationDidBecomeActiveNotification, &MetrovaSession::appActivate);
  resignObserver_ = observeApplication(ui::UIApplicationWillResignActiveNotification, &MetrovaSession::appInactivate);
  // Shares the resign handler, which tells the two apart by the notification's name.
  terminateObserver_ = observeApplication(ui::UIApplicationWillTerminateNotification, &MetrovaSession::appInactivate);
}

void MetrovaSession::setScenarioType(std::uint64_t type) {
  olcommon::OLConfigureCache::setObject(type, "scenariotype");
  MetrovaApp::sharedInstance().setScenarioType(type);
}

void MetrovaSession::signInPUID(const std::string& puid, const std::string& provider) {
  // The checks stop at the first refusal: 65 letters with a provider of 33 log
  // "analytics_init_error3" alone.
  if (olcommon::OLUtils::isEmptyString(puid)) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error2");
    return;
  }
  if (utf16Length(puid) > kMaxPuidLength) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error3");
    return;
  }
  if (utf16Length(provider) > kMaxProviderLength) {
    logAnalytics(olcommon::kLogFlagError, "analytics_init_error4");
    return;
  }
  getAppState(kTypeProfileSignIn, {{"OLProfilePUID", puid}, {"OLProfileProvider", provider}});
}

void MetrovaSession::profileSignInPUID(const std::string& puid) { signInPUID(puid, kAdhocProvider); }

void MetrovaSession::profileSignInPUID(const std::string& puid, const std::string& provider) {
  // The default is filled in here; signInPUID itself passes an empty provider on unchanged.
  signInPUID(puid, olcommon::OLUtils::isEmptyString(provider) ? kAdhocProvider : provider);
}

void MetrovaSession::profileSignOff() { getAppState(kTypeProfileSignOff); }

void MetrovaSession::getAppState(std::int32_t type, const nlohmann::json& object) {
  // Type and object are copied because the block outlives the call. The state is the one at the
  // time the block runs, which may differ from the one at the call.
  dispatch::Queue::main()->async([type, object] {
    nlohmann::json sent = {{"olState", olcommon::OLHelper::getAppState()}};
    // An "olState" in object would replace the one just read; the default null is no object and
    // adds nothing.
    if (object.is_object()) sent.update(object);
    sendToEngine(std::move(sent), type);
  });
}

void MetrovaSession::appActivate(const foundation::Notification*) {
  // Makes the test of the status and the change to running one step: of two activations at once,
  // one starts the session and the other finds it running.
  std::lock_guard lock(activateMutex_);
  appInBackGround_ = false;
  if (sessionStatus_ == kRunning) {
    // Without a session id in the engine the launch is not noted, but the warning below is logged
    // either way.
    if (!MetrovaInternal::sharedInstance()->sessionID().empty()) {
      launchTime_ = nowMilliseconds();
      sendToEngine({}, kTypeNewLaunch);
    }
    logAnalytics(olcommon::kLogFlagWarning, "analytics_init_warn6");
    return;
  }
  // Must come before the start is queued, so that the status, the start time and any new id are
  // settled first.
  beginSessionTime();
  getAppState(kTypeSessionStart);
}

void MetrovaSession::beginSessionTime() {
  // The engine takes the new id on its queue, after the end of the session before.
  if (sessionStatus_ != kNoSession) MetrovaInternal::sharedInstance()->handOverSessionID(MetrovaApp::sessionId());
  // Set after the test above, which needs the old status: the first session hands over no id, one
  // after a pause does.
  sessionStatus_ = kRunning;
  lastLaunchTime_ = nowMilliseconds();
}

std::int64_t MetrovaSession::endSessionTime() const {
  return static_cast<std::int64_t>(nowMilliseconds() - lastLaunchTime_);
}

void MetrovaSession::ensureSessionLaunch() {
  if (sessionStatus_ == kNoSession) appActivate(nullptr);
}

void MetrovaSession::appInactivate(const foundation::Notification* notification) {
  // Read before the status is overwritten; the stop at once needs to know whether a resign has
  // already ended the session.
  const bool alreadyPaused = sessionStatus_ == kPaused;
  appInBackGround_ = true;
  sessionStatus_ = kPaused;
  if (notification && notification->name == ui::UIApplicationWillTerminateNotification) appBeKilling_ = true;
  // A pause does not reset the start time. After 10 s of use and 600 s in the background this is
  // 610000, which the stop at once leaves unused when the session was already paused.
  const std::int64_t duration = endSessionTime();
  std::shared_ptr<MetrovaInternal> engine = MetrovaInternal::sharedInstance();
  if (appCrashed_ || appBeKilling_) {
    // At once, but on the work queue: the session ended by a resign is not ended again, and what
    // memory holds is stored.
    MetrovaInternal::runInWorkQueue([engine, duration, alreadyPaused] {
      if (!alreadyPaused) {
        engine->doPairCurAutoPage();
        engine->stopSession(duration);
      }
      engine->saveAndCleanCache();
    });
  } else {
    sendToEngine(duration, kTypeTerminate);
  }
  // Looked up by name on each call, so the crash module is optional: without its class nothing is
  // called.
  if (objc::lookUpClass(olcommon::internal::kCrashReportingClass)) {
    olcommon::OLUtils::performClass(olcommon::internal::kCrashReportingClass, "sendAllReports");
  }
}

}  // namespace olanalytics
