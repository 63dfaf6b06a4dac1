/*
 * Turns the name recorded by the field visits into a result; an empty name means that nothing
 * required was missing.
 */
#include "OLCommon/package/WireError.h"

namespace olcommon {

foundation::Result<void> RequiredFieldCheck::result() const {
  if (missing_.empty()) return {};
  return foundation::Error{kTProtocolExceptionDomain,
                           static_cast<long>(WireProtocolError::invalidData),
                           "Required field '" + missing_ + "' is not set."};
}

}  // namespace olcommon
