/*
 * Turns a waiting envelope file into bytes and sends bytes to the server, as two separate steps.
 * Reading yields either the content or nothing, so a caller must test the result before it posts.
 * Posting takes the bytes over and times one blocking exchange. The only state held here is the
 * time-out, a process-wide atomic that threads may set and read without a lock.
 */
#include "OLCommon/network/internal/EnvelopePost.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/internal/EnvelopeEntries.h"
#include "OLCommon/network/OLNetworkWork.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "platform/foundation/Files.h"

namespace olcommon::internal {
namespace {

// Made on first use, so a call during another file's static initialisation already finds the
// default.
std::atomic<double>& timeoutSetting() {
  static std::atomic<double> seconds = network::kDefaultTimeoutSeconds;
  return seconds;
}

// The builder never writes an envelope larger than its limit: such a file is not one of its own.
std::nullopt_t deletedAsTooLarge(const std::filesystem::path& path, std::uintmax_t size) {
  // The log line depends on removeFile reporting success, so a failed removal is not logged as a
  // deletion.
  if (OLFileUtility::removeFile(path)) {
    logLiteral(kLogComponentCommon, kLogFlagError,
               "The envelope %@ takes %@ bytes, more than any envelope; it was deleted unsent.",
               path.filename().string(), size);
  }
  return std::nullopt;
}

}  // namespace

void setUploadTimeout(double seconds) {
  // NaN fails this comparison too and restores the default.
  timeoutSetting() = seconds > 0 ? seconds : network::kDefaultTimeoutSeconds;
}

double uploadTimeout() { return timeoutSetting(); }

std::optional<std::string> readEnvelopeFile(const std::filesystem::path& path) {
  if (removeForeignEnvelopeEntry(path)) return std::nullopt;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // Measured before reading, so that an oversized file is not loaded into memory. When measuring
  // fails, the read decides.
  if (!error && size > OLEnvelopeBuild::kMaxEnvelopeBytes) return deletedAsTooLarge(path, size);
  foundation::Result<std::string> bytes = foundation::readStoredFile(path);
  if (!bytes) return std::nullopt;
  // It may have grown since it was measured.
  if (bytes.value().size() > OLEnvelopeBuild::kMaxEnvelopeBytes) return deletedAsTooLarge(path, bytes.value().size());
  return std::move(bytes).value();
}

PostOutcome postEnvelope(network::Session& session, const std::string& url, const std::string& prefix,
                         std::string body) {
  network::Request request = OLNetworkWork::setupRequest(url, prefix);
  request.method = network::Method::post;
  request.body = std::move(body);
  // The steady clock keeps the duration right when the system time is changed during the exchange.
  const auto start = std::chrono::steady_clock::now();
  foundation::Result<network::Response> answer = session.send(request);
  const auto spent = std::chrono::steady_clock::now() - start;
  return {std::move(answer), std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()};
}

}  // namespace olcommon::internal
