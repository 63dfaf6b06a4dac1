#include "OLCommon/EnvelopeBuilding.h"

#include "OLCommon/LibraryContext.h"

namespace olcommon {

std::optional<std::string> imprintProperty(const std::string& key) {
  std::shared_ptr<EnvelopeBuilding> builder = LibraryContext::current().envelopeBuilder();
  if (!builder) return std::nullopt;
  return builder->imprintProperty(key);
}

}  // namespace olcommon
