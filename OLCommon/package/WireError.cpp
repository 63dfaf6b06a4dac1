#include "OLCommon/package/WireError.h"

#include <string>

namespace olcommon {

foundation::Result<void> checkRequiredFields(std::initializer_list<RequiredField> fieldsInIdOrder) {
  for (const RequiredField& field : fieldsInIdOrder) {
    if (!field.isSet) {
      return foundation::Error{kTProtocolExceptionDomain,
                               static_cast<long>(WireProtocolError::invalidData),
                               "Required field '" + std::string(field.name) + "' is not set."};
    }
  }
  return {};
}

}  // namespace olcommon
