#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/device/Device.h"

namespace notivo::testing {

// The push library on a fresh device and library context with a network, whose envelope builder
// records each build and answers as the real one does: the header with the content's entries, or
// an exception (101, or the code given to failBuildsWith) while builds fail.
class PushTest : public olcommon::testing::LibraryTest {
 protected:
  PushTest() {
    useBuilder();
    olcommon::OLConfigureCache::sharedInstance().setENetStatus(1);
    builder_->duringBuild = [builder = builder_.get(), failing = failing_] {
      const olcommon::testing::RecordingEnvelopeBuilder::Call call = builder->calls().back();
      nlohmann::json result = {{"header", call.arguments[0]}};
      if (call.arguments[1].is_object()) {
        for (const auto& [key, value] : call.arguments[1].items()) result[key] = value;
      }
      if (*failing) result["exception"] = *failing;
      builder->buildResult = result;
    };
  }

  void failBuilds(bool fail) { *failing_ = fail ? 101 : 0; }
  void failBuildsWith(int code) { *failing_ = code; }
  void setSystemVersion(const std::string& version) {
    device::Description description = device_->description();
    description.osVersion = version;
    device_->setDescription(description);
  }

  // The push envelopes built so far: {"path", "header", "push"}.
  std::vector<nlohmann::json> pushEnvelopes() const {
    std::vector<nlohmann::json> envelopes;
    for (const auto& call : builder_->callsNamed("buildEnvelopeWithExtHeader")) {
      if (call.arguments.size() != 5) continue;
      envelopes.push_back({{"path", call.arguments[2]}, {"header", call.arguments[0]},
                           {"push", call.arguments[1].value("push", nlohmann::json())}});
    }
    return envelopes;
  }
  static nlohmann::json cached(const std::string& key) {
    return olcommon::OLConfigureCache::objectWithKey(key).value_or(nlohmann::json());
  }
  static std::string raw(std::size_t size, char fill) { return std::string(size, fill); }
  // The token string of `raw(32, fill)`.
  static std::string hex(char fill) {
    static const char* digits = "0123456789abcdef";
    std::string pair = {digits[static_cast<unsigned char>(fill) >> 4], digits[static_cast<unsigned char>(fill) & 15]};
    std::string text;
    for (int i = 0; i < 32; ++i) text += pair;
    return text;
  }

  const std::shared_ptr<int> failing_ = std::make_shared<int>(0);  // the exception code; 0: builds succeed
};

}  // namespace notivo::testing
