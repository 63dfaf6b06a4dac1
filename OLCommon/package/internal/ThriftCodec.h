#pragma once

#include <string>
#include <string_view>

#include <thrift/TBase.h>

#include "platform/foundation/Error.h"

// The binary protocol over an in-memory buffer, with the serialiser's exceptions turned into
// errors. Only the wire structs' own sources include this.
namespace olcommon::internal {

// Reads `bytes` into `record`, which keeps the fields read before any failure. No string or
// container may declare more entries than the input has bytes, so hostile sizes fail before
// anything large is allocated; a type byte that names no type fails as invalid data; nesting is
// limited by the protocol's recursion limit.
foundation::Result<void> readThrift(std::string_view bytes, apache::thrift::TBase& record);

foundation::Result<std::string> writeThrift(const apache::thrift::TBase& record);

}  // namespace olcommon::internal
