#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace device {
class Device;
}

namespace olcommon {

class EnvelopeBuilding;
class OLConfigManager;
class OLConfigureCache;
class OLTimerManager;
class OLWorkDispatch;
namespace internal {
struct EnvelopeLayer;
class LogBridgeState;
struct RemoteConfigRequests;
struct RemoteConfigLayer;
struct UtilsCaches;
}  // namespace internal

// Where the library's own debug lines go ("OLLOG: ...").
using SystemLog = std::function<void(std::string_view line)>;

// One stateless upload operation for the waiting files, made by the upload layer.
using StatelessUploadMaker = std::function<std::function<void()>(std::vector<std::filesystem::path> files)>;

// What the library takes from its surroundings.
struct LibraryEnvironment {
  // Clock, queues, sandbox, keychain, pasteboards and device facts. Held weakly: the device owns
  // the process, not the other way round.
  std::weak_ptr<device::Device> device;
  SystemLog systemLog;
};

// The once-per-process guards of the start-up and of the dispatcher's one-time envelopes.
struct OnceGuards {
  std::once_flag startUp;
  std::once_flag deviceInformation;  // dispatcher type 3
  std::once_flag activation;         // dispatcher type 4
};

// The client library of one process: its environment, its shared instances (each made on first
// use), its once-guards and its per-process caches.
//
// An app process runs on one device, so the class operations (OLConfigure::initWithAppkey and the
// rest) use the context of the current device: made on first use, replaced when another device
// becomes current (a relaunch is a new process). A test therefore starts from a fresh context with
// each device it opens, or installs one made with its own environment.
//
// Any thread. Shared instances live as long as the context; callbacks they leave with the device
// (notifications, timers, queued work) hold the context weakly.
class LibraryContext : public std::enable_shared_from_this<LibraryContext> {
 public:
  explicit LibraryContext(LibraryEnvironment environment);
  ~LibraryContext();
  LibraryContext(const LibraryContext&) = delete;
  LibraryContext& operator=(const LibraryContext&) = delete;

  // The context of the current device. Throws std::logic_error without a current device.
  static LibraryContext& current();
  static std::shared_ptr<LibraryContext> currentShared();
  // Nothing while no device is current: class-load hooks run before there is one.
  static std::shared_ptr<LibraryContext> currentIfAny();
  // Makes `context` the one of its device.
  static void install(std::shared_ptr<LibraryContext> context);

  // Throws std::logic_error once the device is gone.
  device::Device& device() const;
  std::shared_ptr<device::Device> deviceShared() const;
  void writeSystemLog(std::string_view line) const;

  OLWorkDispatch& workDispatch();
  OLConfigureCache& configureCache();
  OLConfigManager& configManager();
  OLTimerManager& timerManager();
  internal::LogBridgeState& logBridge();
  internal::UtilsCaches& utilsCaches();
  // The envelope layer's shared instances (uc.db, builder, payload, imprint registries).
  internal::EnvelopeLayer& envelopeLayer();
  // The remote configuration's request sender and parameter record.
  internal::RemoteConfigRequests& remoteConfigRequests();
  // The remote configuration's per-process state and its store.
  internal::RemoteConfigLayer& remoteConfigLayer();
  OnceGuards& onceGuards() { return onceGuards_; }

  // The per-process state of a library built on the core (analytics, push), keyed by its type and
  // made, default-constructed, on first use; it lives as long as the context, and goes before the
  // core's own instances. The core names no such library: each keeps its state here.
  //
  //   auto& layer = olcommon::LibraryContext::current().slot<AnalyticsLayer>();
  template <typename T>
  T& slot() {
    return *static_cast<T*>(slotOf(typeid(T), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }));
  }

  // The envelope builder and upload cache; none until the envelope layer sets one.
  std::shared_ptr<EnvelopeBuilding> envelopeBuilder() const;
  void setEnvelopeBuilder(std::shared_ptr<EnvelopeBuilding> builder);
  // Nothing until the upload layer sets one.
  StatelessUploadMaker statelessUploadMaker() const;
  void setStatelessUploadMaker(StatelessUploadMaker maker);

 private:
  const LibraryEnvironment environment_;
  OnceGuards onceGuards_;

  std::once_flag workDispatchOnce_, configureCacheOnce_, configManagerOnce_, timerManagerOnce_;
  std::atomic<bool> configureCacheMonitoring_ = false;
  std::shared_ptr<OLWorkDispatch> workDispatch_;
  std::unique_ptr<OLConfigureCache> configureCache_;
  std::unique_ptr<OLConfigManager> configManager_;
  std::shared_ptr<OLTimerManager> timerManager_;
  const std::unique_ptr<internal::LogBridgeState> logBridge_;
  const std::unique_ptr<internal::UtilsCaches> utilsCaches_;
  const std::unique_ptr<internal::EnvelopeLayer> envelopeLayer_;
  const std::unique_ptr<internal::RemoteConfigRequests> remoteConfigRequests_;
  const std::unique_ptr<internal::RemoteConfigLayer> remoteConfigLayer_;

  mutable std::mutex seamsMutex_;
  std::shared_ptr<EnvelopeBuilding> envelopeBuilder_;  // guarded by seamsMutex_
  StatelessUploadMaker statelessUploadMaker_;          // guarded by seamsMutex_

  struct Slot {
    std::once_flag made;
    std::shared_ptr<void> value;
  };
  void* slotOf(std::type_index type, const std::function<std::shared_ptr<void>()>& make);
  std::mutex slotsMutex_;
  // Last, so that the libraries' state goes before the core's instances it uses.
  std::unordered_map<std::type_index, std::shared_ptr<Slot>> slots_;  // the map guarded by slotsMutex_
};

}  // namespace olcommon
