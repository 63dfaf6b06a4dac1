#pragma once

#include <string>
#include <string_view>

namespace olcommon::internal {

// The AES-128 key of an encrypted envelope: bytes 1 to 16 of its 32-byte signature.
inline std::string envelopeKey(std::string_view signature) { return std::string(signature.substr(1, 16)); }

}  // namespace olcommon::internal
