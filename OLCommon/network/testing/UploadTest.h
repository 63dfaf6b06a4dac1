#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/network/internal/EnvelopePost.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "OLCommon/testing/Collector.h"
#include "OLCommon/testing/ServiceHosts.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"

namespace olcommon::testing {

// Writes `bytes` (the name by default) as the file `name` of `folder`, made when missing.
inline std::filesystem::path waitingFile(const std::filesystem::path& folder, const std::string& name,
                                         std::string bytes = {}) {
  foundation::createDirectory(folder);
  const std::filesystem::path file = folder / name;
  if (!foundation::writeFile(file, bytes.empty() ? name : bytes)) throw std::runtime_error("cannot write " + file.string());
  return file;
}

// "host/path" of each request the collector kept.
inline std::vector<std::string> targetsOf(const Collector& collector) {
  std::vector<std::string> targets;
  for (const CollectedRequest& request : collector.requests()) targets.push_back(request.host + request.path);
  return targets;
}

// The envelope layer on a device routed to a collector, as the built app: the shipped bundle is
// the main one (its service hosts), the network is Wi-Fi and uploads give up after a few seconds.
class UploadTest : public EnvelopeLayerTest {
 protected:
  static constexpr double kTestUploadTimeout = 3;

  UploadTest() {
    foundation::Bundle::setMain(shippedBundlePath());
    collector_.serveOnDevice(*device_);
    OLConfigureCache::sharedInstance().setENetStatus(1);
    internal::setUploadTimeout(kTestUploadTimeout);
  }
  ~UploadTest() override { internal::setUploadTimeout(0); }

  std::vector<std::string> requestTargets() const { return targetsOf(collector_); }
  static std::int64_t counter(const std::string& key) {
    return OLConfigureCache::objectWithKey(key).value_or(0).get<std::int64_t>();
  }

  const ServiceHosts hosts_ = ServiceHosts::shipped();
  Collector collector_;
};

}  // namespace olcommon::testing
