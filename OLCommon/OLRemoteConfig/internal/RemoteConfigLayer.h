#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"

namespace olcommon::internal {

// What the remote configuration keeps for the process, each made on first use.
struct RemoteConfigLayer {
  std::once_flag installDatetimeOnce;
  std::string installDatetime;
  std::once_flag storeOnce;
  std::unique_ptr<OLRemoteConfigStore> store;
};

}  // namespace olcommon::internal
