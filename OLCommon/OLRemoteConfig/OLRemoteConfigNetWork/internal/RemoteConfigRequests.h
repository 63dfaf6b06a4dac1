#pragma once

#include <memory>
#include <mutex>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWork.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigNetWork/OLRemoteConfigNetWorkParam.h"

namespace olcommon::internal {

// The remote configuration's request sender and parameter record of one library, each made on
// first use.
struct RemoteConfigRequests {
  std::once_flag networkOnce;
  std::unique_ptr<OLRemoteConfigNetWork> network;
  std::once_flag paramOnce;
  std::unique_ptr<OLRemoteConfigNetWorkParam> param;
};

}  // namespace olcommon::internal
