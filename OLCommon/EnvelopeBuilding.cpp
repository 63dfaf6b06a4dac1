/*
 * Asks the current context's envelope builder for an imprint value, or OLEnvelopeBuild while none
 * is set; throws without a current device.
 */
#include "OLCommon/EnvelopeBuilding.h"

#include "OLCommon/LibraryContext.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace olcommon {

std::optional<std::string> imprintProperty(const std::string& key) {
  std::shared_ptr<EnvelopeBuilding> builder = LibraryContext::current().envelopeBuilder();
  return builder ? builder->imprintProperty(key) : OLEnvelopeBuild::imprintProperty(key);
}

}  // namespace olcommon
