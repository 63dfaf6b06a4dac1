#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/foundation/Error.h"

// Failures of reading, writing and validating wire structs. Domains and codes are those of the
// serialiser's own exceptions, so a log line names a failure the way the serialiser reported it.
namespace olcommon {

inline constexpr const char* kTProtocolExceptionDomain = "TProtocolException";
inline constexpr const char* kTTransportExceptionDomain = "TTransportException";
// Anything else the serialiser threw.
inline constexpr const char* kTExceptionDomain = "TException";

// Codes in kTProtocolExceptionDomain.
enum class WireProtocolError : long {
  invalidData = 1,
  negativeSize = 2,
  sizeLimit = 3,
  depthLimit = 6,
};

// Codes in kTTransportExceptionDomain.
enum class WireTransportError : long {
  endOfFile = 3,
};

struct RequiredField {
  std::string_view name;
  bool isSet;
};

// Success when every listed field is set; otherwise an invalidData error in
// kTProtocolExceptionDomain for the first one that is not: "Required field 'version' is not set."
foundation::Result<void> checkRequiredFields(std::initializer_list<RequiredField> fieldsInIdOrder);

}  // namespace olcommon
