#include "Corvilo/Classes/internal/StoreAddress.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Hollin/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URLText.h"

namespace corvilo::internal {
namespace {

nlohmann::json configuredValue(const std::filesystem::path& frameworkBundle) {
  std::shared_ptr<foundation::Bundle> bundle = foundation::Bundle::bundleWithPath(frameworkBundle);
  return bundle ? bundle->objectForInfoDictionaryKey(kStoreLookupURLKey) : nullptr;
}

}  // namespace

std::optional<std::string> storeLookupURL(const std::filesystem::path& frameworkBundle) {
  nlohmann::json value = configuredValue(frameworkBundle);
  if (value.is_string() && foundation::isServiceAddress(value.get_ref<const std::string&>())) return value.get<std::string>();
  if (value.is_null()) {
    hollin::LLog(std::string("No ") + kStoreLookupURLKey + " configured; the store version check is off");
  } else {
    hollin::LLog(std::string(kStoreLookupURLKey) + " is not an http or https address without a path; the store version check is off");
  }
  return std::nullopt;
}

}  // namespace corvilo::internal
