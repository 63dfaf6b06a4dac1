/*
 * Gives remote configuration code the library's version under its own name, and the install time
 * as text, empty while the imprint has none.
 */
#pragma once

#include <string>

#include "OLCommon/OLLogBridge.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace olcommon::internal {

inline constexpr const char* kRemoteConfigSdkVersion = kLibraryVersion;

// The imprint's "install_datetime", or "".
inline std::string remoteConfigInstallDatetime() {
  return OLEnvelopeBuild::imprintProperty("install_datetime").value_or("");
}

}  // namespace olcommon::internal
