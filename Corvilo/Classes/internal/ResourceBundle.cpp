#include "Corvilo/Classes/internal/ResourceBundle.h"

namespace corvilo::internal {

std::shared_ptr<const foundation::Bundle> mainBundle() {
  // Bundles set as main are never freed, so the pointer need not own it.
  return std::shared_ptr<const foundation::Bundle>(std::shared_ptr<void>(), &foundation::Bundle::main());
}

std::shared_ptr<const foundation::Bundle> resourceBundle(const std::filesystem::path& framework,
                                                         const std::string& name) {
  std::shared_ptr<foundation::Bundle> frameworkBundle = foundation::Bundle::bundleWithPath(framework);
  if (!frameworkBundle) return mainBundle();
  std::shared_ptr<foundation::Bundle> bundle =
      foundation::Bundle::bundleWithPath(frameworkBundle->resourcePath() / name);
  if (!bundle) return mainBundle();
  return bundle;
}

}  // namespace corvilo::internal
