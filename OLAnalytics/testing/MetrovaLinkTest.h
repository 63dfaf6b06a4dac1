/*
 * Prepares link tests: a main bundle naming the link hosts, a started session, and ways to look at
 * the outcome. Link events recorded by the engine come out through takeLinkEvents in the shape
 * linkEvent builds, so a test compares the two directly. Install-parameter callbacks go through
 * hear into a shared record that heard copies out.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/MetrovaLink.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/network/ServiceHosts.h"
#include "OLCommon/network/internal/EnvelopePost.h"
#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"

namespace olanalytics::testing {

inline constexpr const char* kInstallCacheKey = "ollink_install_cache";

// One call of an install-parameters block, with where it ran.
struct Heard {
  std::optional<nlohmann::json> params;
  std::optional<std::string> url;
  std::optional<foundation::Error> error;
  bool onMain;
};

class MetrovaLinkTest : public AnalyticsTest {
 protected:
  // The base constructor has already made its own bundle the main one, and this replaces it.
  // hosts_ is ready here because members are initialised before the constructor body runs.
  MetrovaLinkTest() { useMatchHost(hosts_.deepLinkMatch); }
  ~MetrovaLinkTest() override { olcommon::internal::setUploadTimeout(0); }

  // The test bundle with the shipped link domain and `matchHost`, made the main one.
  void useMatchHost(const std::string& matchHost) {
    // A later call rewrites the same folder, so a test can change the match host midway.
    const std::filesystem::path bundle = device_.root() / "Links.app";
    foundation::createDirectory(bundle);
    foundation::writeFile(bundle / "Info.json",
                          nlohmann::json{{"CFBundleShortVersionString", kTestAppVersion},
                                         {olcommon::ServiceHosts::kDeepLinkMatchKey, matchHost},
                                         {olcommon::ServiceHosts::kDeepLinkDomainKey, hosts_.deepLinkDomain}}
                              .dump());
    foundation::Bundle::setMain(bundle);
  }
  void startSession() {
    MetrovaSession::startAnalyticsWithAppkey(kTestAppKey);
    drain();
  }
  // The attributes of the link events the engine holds, emptied.
  static std::vector<nlohmann::json> takeLinkEvents() {
    std::vector<nlohmann::json> events;
    // The block fills a local by reference that is read right afterwards, so this relies on
    // runInWorkQueue finishing the block before it returns.
    MetrovaInternal::runInWorkQueue([&] {
      for (const EventRecord& record : engine()->events()) {
        if (record->event_id != "$$_ol_link") continue;
        nlohmann::json attributes;
        for (const char* key : {"_$!link_id", "_$!url", "_$!scene", "_$!appkey", "_$!bizType"}) {
          // A key missing from the record becomes null, which does not equal the empty string
          // linkEvent puts in by default.
          attributes[key] = record->values.value(key, nlohmann::json());
        }
        events.push_back(attributes);
      }
      engine()->removeInstanceMsgs();
    });
    return events;
  }
  InstallParamsBlock hear() {
    // Captures the shared record and not the fixture, so a call arriving after the test has ended
    // still writes to live memory.
    return [heard = heard_](std::optional<nlohmann::json> params, std::optional<std::string> url,
                            std::optional<foundation::Error> error) {
      std::lock_guard lock(heard->mutex);
      heard->calls.push_back(
          {std::move(params), std::move(url), std::move(error), dispatch::Queue::main()->isCurrent()});
    };
  }
  std::vector<Heard> heard() const {
    std::lock_guard lock(heard_->mutex);
    return heard_->calls;
  }
  void startCollector() {
    collector_ = std::make_unique<olcommon::testing::Collector>();
    collector_->serveOnDevice(*device_);
  }
  static olcommon::testing::Answer json(std::string body, int status = 200) {
    return olcommon::testing::Answer{.status = status, .contentType = "application/json", .body = std::move(body)};
  }

  struct Hearing {
    std::mutex mutex;
    std::vector<Heard> calls;
  };
  const olcommon::testing::ServiceHosts hosts_ = olcommon::testing::ServiceHosts::shipped();
  const std::shared_ptr<Hearing> heard_ = std::make_shared<Hearing>();
  // Null until startCollector is called. As a member of the derived class it is destroyed before
  // the base's device_, which it serves on.
  std::unique_ptr<olcommon::testing::Collector> collector_;
};

// The keys must stay the same five that takeLinkEvents copies, or the comparison fails.
inline nlohmann::json linkEvent(const std::string& id, const std::string& url, const std::string& scene,
                         const std::string& appkey = "", const std::string& bizType = "") {
  return {{"_$!link_id", id}, {"_$!url", url}, {"_$!scene", scene}, {"_$!appkey", appkey}, {"_$!bizType", bizType}};
}

}  // namespace olanalytics::testing
