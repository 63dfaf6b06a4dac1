#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/network/Request.h"

// What the envelope upload and the stateless upload share: reading a listed file, the time-out and
// one timed POST.
namespace olcommon::internal {

// The time-out of every upload request and of the remote configuration's requests, for the whole
// exchange; a value that is not positive restores the network layer's default (60 s). Tests shorten it so that a server that never
// answers ends a run soon.
void setUploadTimeout(double seconds);
double uploadTimeout();

// The bytes of a listed envelope file; nothing when it is gone or cannot be read: such a file is
// never posted (and never posted empty). What is not a regular file, and a file larger than the
// builder's envelope limit (not one the library made), is removed with a log line.
std::optional<std::string> readEnvelopeFile(const std::filesystem::path& path);

struct PostOutcome {
  foundation::Result<network::Response> answer;
  std::int64_t spentMS = 0;  // wall time of the exchange, whole milliseconds
};

// POSTs `body` to `url` with the upload request set-up for the file-name prefix `prefix`, waiting
// for the answer on the calling thread.
PostOutcome postEnvelope(const std::string& url, const std::string& prefix, std::string body);

}  // namespace olcommon::internal
