#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"

namespace dispatch {
class Queue;
}

namespace olcommon {
class OLRemoteConfig;
class OLRemoteConfigABReport;
}  // namespace olcommon

namespace olcommon::internal {

// What the remote configuration keeps for the process, each made on first use.
struct RemoteConfigLayer {
  std::once_flag installDatetimeOnce;
  std::string installDatetime;
  std::once_flag storeOnce;
  std::unique_ptr<OLRemoteConfigStore> store;
  // Declared after the store, which they use, so that they go first.
  std::atomic<bool> setUp = true;
  std::mutex facadeMutex;
  std::shared_ptr<OLRemoteConfig> facade;  // guarded by facadeMutex
  std::once_flag reportQueueOnce;
  std::shared_ptr<dispatch::Queue> reportQueue;
  std::once_flag abReportOnce;
  std::shared_ptr<OLRemoteConfigABReport> abReport;
};

}  // namespace olcommon::internal
