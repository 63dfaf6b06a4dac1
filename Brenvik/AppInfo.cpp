/*
 * Returns the version string that the build passes in as a macro.
 */
#include "Brenvik/AppInfo.h"

namespace brenvik {

const char* appVersion() { return BRENVIK_APP_VERSION; }

}  // namespace brenvik
