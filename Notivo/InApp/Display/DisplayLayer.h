#pragma once

#include <memory>
#include <mutex>

namespace notivo {
class OLPCardMessage;
class OLPLaunchMessage;
}  // namespace notivo

namespace notivo::internal {

// The in-app displays' shared instances for one library context, each made once on first use.
struct DisplayLayer {
  std::once_flag cardOnce, launchOnce;
  std::shared_ptr<OLPCardMessage> card;
  std::shared_ptr<OLPLaunchMessage> launch;
};

// The layer of the current library context.
DisplayLayer& displayLayer();

}  // namespace notivo::internal
