/*
 * Keeps the one installed context and hands out its shared instances. The static lookups start
 * from the current device: currentIfAny compares it with the installed context's device and makes
 * a new context when they differ, and currentShared and current build on that. Inside a context,
 * the four managers and the slots are made on first use under once flags, while the internal
 * states are made with the context. The installed context, the envelope and upload hooks, and the
 * slot map each have their own mutex.
 */
#include "OLCommon/LibraryContext.h"

#include <stdexcept>
#include <utility>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/internal/RemoteConfigRequests.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigLayer.h"
#include "OLCommon/OLTimerManager.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "OLCommon/internal/LogBridgeState.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/device/Device.h"
#include "platform/foundation/Log.h"

namespace olcommon {
namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<LibraryContext> context;  // guarded by mutex
  std::weak_ptr<device::Device> device;     // the context's device; guarded by mutex
};

Installed& installed() {
  static Installed* instance = new Installed;  // outlives every thread that logs at exit
  return *instance;
}

// Turns the exception for a missing device into null, so that currentIfAny can be asked before
// there is one.
std::shared_ptr<device::Device> currentDevice() {
  try {
    return device::Device::currentShared();
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

// Compares ownership, not addresses: the weak pointer keeps its control block alive, so a new
// device placed where an old one was still counts as different. An expired device matches nothing.
bool sameDevice(const std::weak_ptr<device::Device>& a, const std::shared_ptr<device::Device>& b) {
  return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}

}  // namespace

LibraryContext::LibraryContext(LibraryEnvironment environment)
    : environment_(std::move(environment)),
      logBridge_(std::make_unique<internal::LogBridgeState>()),
      utilsCaches_(std::make_unique<internal::UtilsCaches>()),
      envelopeLayer_(std::make_unique<internal::EnvelopeLayer>()),
      remoteConfigRequests_(std::make_unique<internal::RemoteConfigRequests>()),
      remoteConfigLayer_(std::make_unique<internal::RemoteConfigLayer>()) {}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them.
LibraryContext::~LibraryContext() = default;

std::shared_ptr<LibraryContext> LibraryContext::currentIfAny() {
  std::shared_ptr<device::Device> device = currentDevice();
  if (!device) return nullptr;
  Installed& i = installed();
  std::shared_ptr<LibraryContext> previous;  // let go outside the lock: its shared instances may log
  std::lock_guard lock(i.mutex);
  if (!i.context || !sameDevice(i.device, device)) {
    previous = std::move(i.context);
    // Runs with the mutex held, so the constructor must not ask for the current context: the mutex
    // is not recursive.
    i.context = std::make_shared<LibraryContext>(LibraryEnvironment{device, foundation::logLine});
    i.device = device;
  }
  return i.context;
}

std::shared_ptr<LibraryContext> LibraryContext::currentShared() {
  std::shared_ptr<LibraryContext> context = currentIfAny();
  if (!context) throw std::logic_error("the client library has no current device");
  return context;
}

// The reference does not own the context. Code that may run on while another context is installed
// should hold currentShared instead.
LibraryContext& LibraryContext::current() { return *currentShared(); }

void LibraryContext::install(std::shared_ptr<LibraryContext> context) {
  Installed& i = installed();
  // Declared before the lock so that it is destroyed after the unlock, and the old context's
  // teardown may look up the current one.
  std::shared_ptr<LibraryContext> previous;
  std::lock_guard lock(i.mutex);
  // Must come before the exchange, which moves `context` away. The context must not be null.
  i.device = context->environment_.device;
  previous = std::exchange(i.context, std::move(context));
}

std::shared_ptr<device::Device> LibraryContext::deviceShared() const {
  std::shared_ptr<device::Device> device = environment_.device.lock();
  if (!device) throw std::logic_error("the client library's device is gone");
  return device;
}

device::Device& LibraryContext::device() const { return *deviceShared(); }

void LibraryContext::writeSystemLog(std::string_view line) const {
  if (environment_.systemLog) environment_.systemLog(line);
}

OLWorkDispatch& LibraryContext::workDispatch() {
  // weak_from_this works only once a shared_ptr owns the context, so this cannot move into the
  // constructor.
  std::call_once(workDispatchOnce_, [this] { workDispatch_ = std::make_shared<OLWorkDispatch>(weak_from_this()); });
  return *workDispatch_;
}

OLConfigureCache& LibraryContext::configureCache() {
  std::call_once(configureCacheOnce_, [this] { configureCache_ = std::make_unique<OLConfigureCache>(weak_from_this()); });
  // After the once: monitoring sends work and posts, whose handlers use the cache.
  if (!configureCacheMonitoring_.exchange(true)) configureCache_->startNetworkMonitoring();
  // The monitoring flag is set before monitoring starts, so a handler that comes back here gets
  // the cache and does not start it twice.
  return *configureCache_;
}

OLConfigManager& LibraryContext::configManager() {
  std::call_once(configManagerOnce_, [this] { configManager_ = std::make_unique<OLConfigManager>(*this); });
  return *configManager_;
}

OLTimerManager& LibraryContext::timerManager() {
  std::call_once(timerManagerOnce_, [this] { timerManager_ = std::make_shared<OLTimerManager>(); });
  return *timerManager_;
}

internal::LogBridgeState& LibraryContext::logBridge() { return *logBridge_; }

internal::UtilsCaches& LibraryContext::utilsCaches() { return *utilsCaches_; }

internal::EnvelopeLayer& LibraryContext::envelopeLayer() { return *envelopeLayer_; }

internal::RemoteConfigRequests& LibraryContext::remoteConfigRequests() { return *remoteConfigRequests_; }

internal::RemoteConfigLayer& LibraryContext::remoteConfigLayer() { return *remoteConfigLayer_; }

std::shared_ptr<EnvelopeBuilding> LibraryContext::envelopeBuilder() const {
  // The copy handed out keeps the builder alive for its caller even if another one is set
  // meanwhile.
  std::lock_guard lock(seamsMutex_);
  return envelopeBuilder_;
}

void LibraryContext::setEnvelopeBuilder(std::shared_ptr<EnvelopeBuilding> builder) {
  std::lock_guard lock(seamsMutex_);
  envelopeBuilder_ = std::move(builder);
}

StatelessUploadMaker LibraryContext::statelessUploadMaker() const {
  std::lock_guard lock(seamsMutex_);
  return statelessUploadMaker_;
}

void* LibraryContext::slotOf(std::type_index type, const std::function<std::shared_ptr<void>()>& make) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(slotsMutex_);
    std::shared_ptr<Slot>& entry = slots_[type];
    if (!entry) entry = std::make_shared<Slot>();
    // A slot of its own keeps the once flag at a fixed place while other types are added to the
    // map. If make throws, the flag stays unset and the next call tries again. A state must not
    // ask for its own slot while it is being made, as call_once would wait on itself.
    slot = entry;
  }
  // Made outside the map's lock: a library's state may reach for another slot while it is made.
  std::call_once(slot->made, [&] { slot->value = make(); });
  return slot->value.get();
}

void LibraryContext::setStatelessUploadMaker(StatelessUploadMaker maker) {
  std::lock_guard lock(seamsMutex_);
  statelessUploadMaker_ = std::move(maker);
}

}  // namespace olcommon
