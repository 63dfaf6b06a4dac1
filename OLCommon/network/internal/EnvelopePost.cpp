#include "OLCommon/network/internal/EnvelopePost.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "OLCommon/network/OLNetworkWork.h"
#include "platform/foundation/Files.h"

namespace olcommon::internal {
namespace {

std::atomic<double>& timeoutSetting() {
  static std::atomic<double> seconds = network::kDefaultTimeoutSeconds;
  return seconds;
}

}  // namespace

void setUploadTimeout(double seconds) {
  timeoutSetting() = seconds > 0 ? seconds : network::kDefaultTimeoutSeconds;
}

double uploadTimeout() { return timeoutSetting(); }

std::optional<std::string> readEnvelopeFile(const std::filesystem::path& path) {
  foundation::Result<std::string> bytes = foundation::readStoredFile(path);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

PostOutcome postEnvelope(network::Session& session, const std::string& url, const std::string& prefix,
                         std::string body) {
  network::Request request = OLNetworkWork::setupRequest(url, prefix);
  request.method = network::Method::post;
  request.body = std::move(body);
  const auto start = std::chrono::steady_clock::now();
  foundation::Result<network::Response> answer = session.send(request);
  const auto spent = std::chrono::steady_clock::now() - start;
  return {std::move(answer), std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()};
}

}  // namespace olcommon::internal
