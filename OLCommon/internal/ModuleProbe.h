#pragma once

namespace olcommon {
class OLConfigureCache;
}

namespace olcommon::internal {

// Appends the letter of each optional module found, in probe order, and keeps the versions they
// report in the cache's module versions.
void probeOptionalModules(OLConfigureCache& cache);

}  // namespace olcommon::internal
