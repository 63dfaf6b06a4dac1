#pragma once

#include <string>
#include <string_view>

#include "OLCommon/package/WireField.h"
#include "OLCommon/package/WireStruct.h"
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

// Visits a struct's fields in id order for validate().
class RequiredFieldCheck {
 public:
  template <typename T>
  RequiredFieldCheck& field(std::string_view name, const WireField<T>& field, Presence presence) {
    if (presence == Presence::required && !field.isSet() && missing_.empty()) missing_ = name;
    return *this;
  }

  RequiredFieldCheck& bytes(std::string_view name, const WireField<std::string>& bytes,
                            Presence presence) {
    return field(name, bytes, presence);
  }

  // Success when every required field is set; otherwise an invalidData error in
  // kTProtocolExceptionDomain for the first one that is not: "Required field 'version' is not set."
  foundation::Result<void> result() const;

 private:
  std::string missing_;
};

}  // namespace olcommon
