/*
 * Holds the run-time settings and turns application and network events into upload work. Observers
 * made here call appActivate, appInactivate or updateReachability on the cache; with a network,
 * the first and last go on to requestIdleWork, which sends an idle event and queues the waiting
 * stateless files. Text settings and module versions share one mutex, while background task and
 * flush have their own, so a slow flush does not block a reader of the settings. The library is
 * held weakly throughout and looked up when needed.
 */
#include "OLCommon/OLConfigureCache.h"

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/DeviceObservation.h"
#include "OLCommon/thridparties/reachability/OLReachability.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Application.h"

namespace olcommon {
namespace {

// Stays in force when initWithAppkey is given an empty channel.
constexpr const char* kDefaultChannel = "App Store";
constexpr const char* kDefaultWrapperType = "native";

// Any other value, negative ones included, counts as no network.
bool isReachable(std::int32_t status) { return status == 1 || status == 2; }

// Runs `action` on the cache of the library, if the library is still there.
template <typename Action>
foundation::NotificationCenter::Callback onCache(std::weak_ptr<LibraryContext> library, Action action) {
  // The weak pointer keeps an observer from prolonging the library's life. Once locked, `alive`
  // holds the library until the action has returned, so the cache cannot vanish in the middle of
  // it.
  return [library = std::move(library), action](const foundation::Notification&) {
    if (std::shared_ptr<LibraryContext> alive = library.lock()) action(alive->configureCache());
  };
}

}  // namespace

OLConfigureCache::OLConfigureCache(std::weak_ptr<LibraryContext> library)
    : library_(std::move(library)),
      channel_(kDefaultChannel),
      wraperType_(kDefaultWrapperType),
      moduleVer_(nlohmann::json::object()),
      slnetworkerQueue_(1),
      internetReachability_(OLReachability::reachabilityForInternetConnection()) {
  // Takes up the key of an earlier launch, so appkey() can answer before initWithAppkey is called.
  // A stored empty text counts as no key.
  if (std::optional<std::string> stored = textWithKey(internal::kAppKeyKey); stored && !stored->empty()) appkey_ = stored;
  eNetStatus_ = OLUtils::accessStatus();
  // The library must be alive and already owned by a shared_ptr here, since the weak pointer is
  // locked to reach its device.
  std::shared_ptr<device::Device> device = library_.lock()->deviceShared();
  resignObserver_ = internal::observeNotification(device, ui::UIApplicationWillResignActiveNotification,
                                                  onCache(library_, [](OLConfigureCache& cache) { cache.appInactivate(); }));
  activeObserver_ = internal::observeNotification(device, ui::UIApplicationDidBecomeActiveNotification,
                                                  onCache(library_, [](OLConfigureCache& cache) { cache.appActivate(); }));
}

OLConfigureCache::~OLConfigureCache() = default;

OLConfigureCache& OLConfigureCache::sharedInstance() { return LibraryContext::current().configureCache(); }

// This and the getters below return copies made under the lock, so a caller's value stays
// unchanged while another thread sets a new one.
std::optional<std::string> OLConfigureCache::appkey() const {
  std::lock_guard lock(propertiesMutex_);
  return appkey_;
}

// Changes memory only; the persistent key is written separately during start-up.
void OLConfigureCache::setAppkey(std::optional<std::string> appkey) {
  std::lock_guard lock(propertiesMutex_);
  appkey_ = std::move(appkey);
}

std::string OLConfigureCache::channel() const {
  std::lock_guard lock(propertiesMutex_);
  return channel_;
}

void OLConfigureCache::setChannel(std::string channel) {
  std::lock_guard lock(propertiesMutex_);
  channel_ = std::move(channel);
}

std::string OLConfigureCache::wraperType() const {
  std::lock_guard lock(propertiesMutex_);
  return wraperType_;
}

void OLConfigureCache::setWraperType(std::string type) {
  std::lock_guard lock(propertiesMutex_);
  wraperType_ = std::move(type);
}

std::string OLConfigureCache::wraperVersion() const {
  std::lock_guard lock(propertiesMutex_);
  return wraperVersion_;
}

void OLConfigureCache::setWraperVersion(std::string version) {
  std::lock_guard lock(propertiesMutex_);
  wraperVersion_ = std::move(version);
}

// Gives {} and not null before a module has been recorded, because the constructor begins with an
// empty object.
nlohmann::json OLConfigureCache::moduleVer() const {
  std::lock_guard lock(propertiesMutex_);
  return moduleVer_;
}

void OLConfigureCache::setModuleVersion(const std::string& key, const std::string& version) {
  std::lock_guard lock(propertiesMutex_);
  // A second version under the same key replaces the first.
  moduleVer_[key] = version;
}

void OLConfigureCache::startNetworkMonitoring() {
  std::shared_ptr<device::Device> device = library_.lock()->deviceShared();
  // The observer is registered before the notifier starts, so a change announced right away is not
  // missed. Passing the monitor as the object limits it to this monitor's announcements.
  reachabilityObserver_ = internal::observeNotification(
      device, kOLNetworkReachabilityChangedNotification,
      onCache(library_, [](OLConfigureCache& cache) { cache.updateReachability(*cache.internetReachability()); }),
      internetReachability_);
  if (!internetReachability_->startNotifier()) {
    // A pool thread runs no run loop: changes would never be heard there.
    dispatch::Queue::main()->async([weak = std::weak_ptr<OLReachability>(internetReachability_)] {
      // Held weakly while the block waits in the queue: if the monitor has gone by then, nothing
      // is started and no error is logged.
      std::shared_ptr<OLReachability> monitor = weak.lock();
      if (monitor && !monitor->startNotifier()) {
        logLiteral(kLogComponentCommon, kLogFlagError, "Network reachability changes cannot be observed.");
      }
    });
  }
  // Takes the present status at once, as the monitor announces only changes. With a network
  // already there, this is what sends the first idle work.
  updateReachability(*internetReachability_);
}

void OLConfigureCache::updateReachability(const OLReachability& reachability) {
  updateReachability(reachability.currentReachabilityStatus());
}

void OLConfigureCache::updateReachability(std::int32_t status) {
  // Stored first, so that work requested below and listeners to the notification read the new
  // status. Status 2 is stored, requests idle work and is posted; status 0 is stored and posted
  // only.
  eNetStatus_ = status;
  if (isReachable(status)) requestIdleWork(kIdleFromReachability);
  if (std::shared_ptr<LibraryContext> library = library_.lock()) {
    // Each post carries its own copy of the number, so a later change does not alter what a
    // listener holds.
    library->device().notificationCenter().post(kOLReachabilityChangedNotificationFromOLCommon,
                                                std::make_shared<std::int32_t>(status));
  }
}

void OLConfigureCache::appActivate() {
  // Does nothing when no background task is running, such as at the first activation.
  endBackgroundTask();
  // Asks for the status afresh and does not rely on the stored one, which may date from before the
  // application was inactive.
  if (OLUtils::accessStatus() != 0) requestIdleWork(kIdleFromAppActivate);
}

void OLConfigureCache::appInactivate() {
  std::lock_guard lock(backgroundTaskMutex_);
  // At most one task is held. Beginning a second would overwrite the first identifier, and the
  // first task could then no longer be ended.
  if (backgroundTask_ != ui::UIBackgroundTaskInvalid) return;
  // The block given here ends the task if its time runs out before the application becomes active
  // again.
  backgroundTask_ = ui::Application::shared().beginBackgroundTask([library = library_] {
    if (std::shared_ptr<LibraryContext> alive = library.lock()) alive->configureCache().endBackgroundTask();
  });
}

// Reached both from activation and from the expiry block. Whichever takes the lock first ends the
// task and resets the identifier, so the other returns early and no task is ended twice.
void OLConfigureCache::endBackgroundTask() {
  std::lock_guard lock(backgroundTaskMutex_);
  if (backgroundTask_ == ui::UIBackgroundTaskInvalid) return;
  ui::Application::shared().endBackgroundTask(backgroundTask_);
  backgroundTask_ = ui::UIBackgroundTaskInvalid;
}

ui::BackgroundTaskIdentifier OLConfigureCache::backgroundTaskIdentifier() const {
  std::lock_guard lock(backgroundTaskMutex_);
  return backgroundTask_;
}

void OLConfigureCache::flushStatelessFile() {
  // Covers listing and queueing as one step for concurrent callers; the uploads themselves follow
  // one another because the queue is one operation wide.
  std::lock_guard lock(flushMutex_);
  std::vector<std::filesystem::path> files = OLFileUtility::statelessEnvelopeFile();
  if (files.empty()) return;
  std::shared_ptr<LibraryContext> library = library_.lock();
  // Empty when the library is gone or no maker has been set, as before initWithAppkey. The files
  // then stay on disk for a later flush.
  StatelessUploadMaker makeUpload = library ? library->statelessUploadMaker() : nullptr;
  if (!makeUpload) {
    logLiteral(kLogComponentCommon, kLogFlagDebug, "No stateless upload; %d files wait.", files.size());
    return;
  }
  // The list moves into the upload, which covers all files found by this call in a single
  // operation.
  slnetworkerQueue_.addOperation(makeUpload(std::move(files)));
}

void OLConfigureCache::requestIdleWork(const char* source) {
  // The event carries its source, reachability or activation, so the receiver can tell which of
  // them asked.
  OLWorkDispatch::sendEvent(nlohmann::json{{kIdleFromKey, source}}, kEventIdleEnvelope, nullptr);
  flushStatelessFile();
}

}  // namespace olcommon
