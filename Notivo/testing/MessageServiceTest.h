/*
 * Sets up a push test whose message service is a local collector, and gives tests the means to
 * look at both ends of an exchange. Handlers made by hear record what a completion was given,
 * while paths and body read what the collector received. The constructor prepares the bundle,
 * hosts, token and store in turn, so a derived fixture starts with all of them in place.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Notivo/InApp/OLPDBManager.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "Notivo/OLPInstallation.h"
#include "Notivo/OLPTools.h"
#include "Notivo/testing/PushTest.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/foundation/Bundle.h"

namespace notivo::testing {

// The in-app message code on a fresh device whose message service is a loopback collector, with a
// device token and the message store open.
class MessageServiceTest : public PushTest {
 protected:
  MessageServiceTest() {
    foundation::Bundle::setMain(olcommon::testing::shippedBundlePath());
    collector_.serveOnDevice(*device_);
    OLPInstallation::currentInstallation().setDeviceTokenData(raw(32, 'a'));
    // The store has to be open before createTables can make the card table in it.
    const foundation::Result<void> opened = OLPDBManager::shareDataBaseHandle().open(OLPDBManager::defaultPath());
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().localizedDescription);
    OLPMessageStore::createTables(OLPCacheTable::card);
  }
  // The main bundle is process-wide, so it is pointed away from the shipped one before the next
  // test.
  ~MessageServiceTest() override { foundation::Bundle::setMain(device_.root() / "NoBundle.app"); }

  // What one completion heard.
  struct Heard {
    // Both fields are optional, so a test can tell a missing reply from a JSON null one.
    std::optional<nlohmann::json> reply;
    std::optional<long> error;
  };
  OLPResponseHandler hear(std::vector<Heard>& heard) {
    // The handler holds the vector by reference, so the vector must outlive any completion still
    // to come.
    return [&heard](std::optional<nlohmann::json> reply, std::optional<foundation::Error> error) {
      heard.push_back({std::move(reply), error ? std::optional(error->code) : std::nullopt});
    };
  }
  static olcommon::testing::Answer json(const std::string& body, int status = 200) {
    return olcommon::testing::Answer{.status = status, .contentType = "application/json", .body = body};
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> sent;
    for (const auto& request : collector_.requests()) sent.push_back(request.path);
    return sent;
  }
  // Push log lines of the key, whose text the shipped bundle gives.
  std::size_t pushLines(const char* key) const {
    return logManager_.linesWithFormat(olcommon::sdk_log_text(olcommon::kLogComponentPush, key)).size();
  }
  // An index past the last request or a body that isn't JSON throws, which ends the test there.
  nlohmann::json body(std::size_t index) const { return nlohmann::json::parse(collector_.requests().at(index).body); }

  olcommon::testing::Collector collector_;
};

}  // namespace notivo::testing
