#include "Corvilo/Classes/internal/StoreAddress.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/Hollin/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URLText.h"

namespace corvilo::internal {
namespace {

nlohmann::json configuredValue() {
  try {
    return foundation::Bundle::main().objectForInfoDictionaryKey(kStoreLookupURLKey);
  } catch (const std::logic_error&) {
    return nullptr;  // no main bundle
  }
}

}  // namespace

std::optional<std::string> storeLookupURL() {
  nlohmann::json value = configuredValue();
  if (value.is_string() && foundation::isServiceAddress(value.get_ref<const std::string&>())) return value.get<std::string>();
  if (value.is_null()) {
    hollin::LLog(std::string("No ") + kStoreLookupURLKey + " configured; the store version check is off");
  } else {
    hollin::LLog(std::string(kStoreLookupURLKey) + " is not an http or https address without a path; the store version check is off");
  }
  return std::nullopt;
}

}  // namespace corvilo::internal
