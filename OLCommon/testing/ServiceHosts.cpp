#include "OLCommon/testing/ServiceHosts.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "platform/foundation/ExecutablePath.h"

namespace olcommon::testing {

foundation::Result<ServiceHosts> ServiceHosts::fromBundle(const foundation::Bundle& bundle) {
  ServiceHosts hosts;
  const std::pair<const char*, std::string*> fields[] = {
      {kLogPrimaryKey, &hosts.logPrimary},
      {kLogSecondaryKey, &hosts.logSecondary},
      {kStatelessPrimaryKey, &hosts.statelessPrimary},
      {kStatelessSecondaryKey, &hosts.statelessSecondary},
      {kLogDomainKey, &hosts.logDomain},
  };
  for (const auto& [key, field] : fields) {
    const nlohmann::json value = bundle.objectForInfoDictionaryKey(key);
    if (!value.is_string() || value.get<std::string>().empty()) {
      return foundation::Error{"ServiceHosts", 1, std::string("no host under ") + key + " in " + bundle.bundlePath().string()};
    }
    *field = value.get<std::string>();
  }
  return hosts;
}

ServiceHosts ServiceHosts::shipped() {
  // Build outputs sit below the build directory that holds the built bundle.
  std::filesystem::path directory = foundation::executableDirectory();
  while (!std::filesystem::exists(directory / "Brenvik.app" / "Info.json") && directory != directory.parent_path()) {
    directory = directory.parent_path();
  }
  std::shared_ptr<foundation::Bundle> bundle = foundation::Bundle::bundleWithPath(directory / "Brenvik.app");
  if (!bundle) throw std::runtime_error("no built Brenvik.app above " + foundation::executableDirectory().string());
  foundation::Result<ServiceHosts> hosts = fromBundle(*bundle);
  if (!hosts) throw std::runtime_error(hosts.error().localizedDescription);
  return std::move(hosts).value();
}

std::vector<std::string> ServiceHosts::certificateNames() const {
  return {logPrimary, logSecondary, statelessPrimary, statelessSecondary, "*." + logDomain};
}

}  // namespace olcommon::testing
