#pragma once

#include <memory>
#include <mutex>

namespace notivo {
class NotivoInstance;
class OLPComponent;
class OLPCoreData;
class OLPInstallation;
class OLPushManager;
}  // namespace notivo

namespace notivo::internal {

// The push library's shared instances for one library context, each made once on first use. It
// lives in the context's slot (olcommon::LibraryContext::slot), so a relaunch starts afresh.
struct PushLayer {
  std::once_flag notivoOnce, installationOnce, coreDataOnce, componentOnce, pushManagerOnce;
  std::shared_ptr<NotivoInstance> notivo;
  std::shared_ptr<OLPInstallation> installation;
  std::shared_ptr<OLPCoreData> coreData;
  std::shared_ptr<OLPComponent> component;
  std::shared_ptr<OLPushManager> pushManager;
};

// The layer of the current library context.
PushLayer& pushLayer();

// Makes the instance once with `make`; the instance.
template <typename T, typename Make>
T& madeOnce(std::once_flag& once, std::shared_ptr<T>& instance, Make make) {
  std::call_once(once, [&] { instance = make(); });
  return *instance;
}

}  // namespace notivo::internal
