#pragma once

#include <sqlite3.h>

#include <string>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"

namespace olcommon::internal {

// Binds `value` at `index` (from 1): NULL, integer, double, text, blob (an empty one stays a
// zero-length blob) or a date as seconds since 1970.
void bindRemoteConfigValue(sqlite3_stmt* statement, int index, const OLRemoteConfigDBValue& value);

// The value as a trace line shows it: "obj: 42", "obj: text", "data: 3 bytes".
std::string remoteConfigValueTrace(const OLRemoteConfigDBValue& value);
// The value's own text: "42", "1.5", "text", "<null>".
std::string remoteConfigValueText(const OLRemoteConfigDBValue& value);

}  // namespace olcommon::internal
