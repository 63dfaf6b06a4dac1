#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OLCommon/package/OLEnvelope.h"
#include "platform/foundation/Error.h"

namespace olcommon {

// An envelope file opened as the upload service opens it: the wire struct, whether its checksum
// holds, and the body's JSON text (decrypted with the key in its signature when `codex` is 1, then
// inflated to `length` bytes).
struct OpenedEnvelope {
  OLEnvelope envelope;
  bool checksumOk = false;
  // Nothing when the body does not open; `problem` then says why.
  std::optional<std::string> json;
  std::string problem;
};

// An error in the serialiser's domains when the bytes are no envelope. Any thread.
foundation::Result<OpenedEnvelope> openEnvelope(std::string_view fileBytes);

}  // namespace olcommon
