/*
 * Reads the application's bundle without letting its absence surface as an exception.
 */
#include "OLCommon/internal/MainBundle.h"

#include <stdexcept>

#include "platform/foundation/Bundle.h"

namespace olcommon::internal {

const foundation::Bundle* mainBundleIfAny() {
  try {
    return &foundation::Bundle::main();
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

std::string mainBundleInfoText(const std::string& key) {
  const foundation::Bundle* bundle = mainBundleIfAny();
  if (!bundle) return {};
  nlohmann::json value = bundle->objectForInfoDictionaryKey(key);
  // A number or a missing key gives the same empty text.
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace olcommon::internal
