/*
 * Gives facade tests a delegate that records what it is told and a fixture that builds the facade
 * and scripts the server's replies. Callbacks append notices under a lock, since they may come
 * from another thread than the test's, and the test drains them with taken() to compare whole
 * lists. The fixture's one delegate serves each facade it makes, also after a relaunch, so notices
 * from both launches land in the same list.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/network/testing/UploadTest.h"
#include "platform/dispatch/Queue.h"

namespace olcommon::testing {

// One delegate notice: its name, status, user info and whether it ran on the main thread.
struct Notice {
  std::string name;
  long status;
  std::optional<nlohmann::json> userInfo;
  bool onMainThread;
  friend bool operator==(const Notice&, const Notice&) = default;
};

// The three callbacks differ only in the name they record. Their error argument is dropped, so a
// test sees a failure through the status and user info alone.
class RecordingDelegate : public OLRemoteConfigDelegate {
 public:
  void remoteConfigFetched(long status, const std::optional<foundation::Error>&,
                           const std::optional<nlohmann::json>& userInfo) override {
    keep("fetched", status, userInfo);
  }
  void remoteConfigReady(long status, const std::optional<foundation::Error>&,
                         const std::optional<nlohmann::json>& userInfo) override {
    keep("ready", status, userInfo);
  }
  void remoteConfigActivated(long status, const std::optional<foundation::Error>&,
                             const std::optional<nlohmann::json>& userInfo) override {
    keep("activated", status, userInfo);
  }
  std::vector<Notice> taken() {
    std::lock_guard lock(mutex_);
    // Leaves the list empty, so a second call returns just the notices that came after the first.
    return std::exchange(notices_, {});
  }

 private:
  void keep(const char* name, long status, const std::optional<nlohmann::json>& userInfo) {
    std::lock_guard lock(mutex_);
    // The thread is asked for here, inside the callback, because it can no longer be told when the
    // test reads the notice.
    notices_.push_back({name, status, userInfo, dispatch::isMainThread()});
  }
  std::mutex mutex_;
  std::vector<Notice> notices_;
};

// A device routed to the collector, with helpers to answer the configuration fetch.
class RemoteConfigFacadeTest : public UploadTest {
 protected:
  static Answer replyAnswer(const nlohmann::json& reply, int status = 200) {
    return Answer{.status = status, .contentType = "application/json", .body = reply.dump()};
  }
  std::shared_ptr<OLRemoteConfig> makeFacade(bool activateAfterFetch = false) {
    OLRemoteConfigSettings settings;
    settings.setActivateAfterFetch(activateAfterFetch);
    return OLRemoteConfig::remoteConfigWithDelegate(delegate_, settings);
  }
  std::size_t requestsTo(const std::string& path) const {
    std::size_t count = 0;
    // Paths must match exactly; the count covers what the collector has gathered so far.
    for (const CollectedRequest& request : collector_.requests()) count += request.path == path ? 1 : 0;
    return count;
  }
  // The next launch of the app: a new library on the same device, routed to the collector.
  void relaunchRouted() {
    relaunchLibrary();
    collector_.serveOnDevice(*device_);
    // Fetched only after the relaunch, so that no reference from before it is used.
    OLConfigureCache::sharedInstance().setENetStatus(1);
  }

  const std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

}  // namespace olcommon::testing
