#pragma once

#include <memory>
#include <mutex>

#include "OLCommon/OLUcDB.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/package/OLEnvelopeSubFolder.h"
#include "OLCommon/package/OLFilterImprint.h"
#include "OLCommon/package/OLImprintObserverManager.h"
#include "OLCommon/package/internal/SerialNumbers.h"

namespace olcommon::internal {

// The shared instances of the envelope layer of one library, each made on first use. The builder
// goes first when the library goes (its uploads hold it weakly).
struct EnvelopeLayer {
  std::once_flag ucDBOnce;
  std::unique_ptr<OLUcDB> ucDB;
  std::once_flag subFoldersOnce;
  std::unique_ptr<OLEnvelopeSubFolder> subFolders;
  std::once_flag observersOnce;
  std::unique_ptr<OLImprintObserverManager> observers;
  std::once_flag filtersOnce;
  std::unique_ptr<OLFilterImprint> filters;
  std::once_flag serialNumbersOnce;
  std::unique_ptr<SerialNumbers> serialNumbers;
  std::once_flag payloadOnce;
  std::unique_ptr<OLBuildPayload> payload;
  std::once_flag builderOnce;
  std::shared_ptr<OLEnvelopeBuild> builder;
};

// The instance in `slot`, made by `make` the first time.
template <typename Pointer, typename Make>
auto& madeOnce(std::once_flag& once, Pointer& slot, Make make) {
  std::call_once(once, [&] { slot = make(); });
  return *slot;
}

}  // namespace olcommon::internal
