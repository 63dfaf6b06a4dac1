#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Bundle.h"

namespace corvilo::internal {

// The bundle `name` in the resource directory of the framework bundle at `framework`; the main
// bundle when either cannot be opened.
std::shared_ptr<const foundation::Bundle> resourceBundle(const std::filesystem::path& framework,
                                                         const std::string& name);

// The main bundle, which lives as long as the process.
std::shared_ptr<const foundation::Bundle> mainBundle();

}  // namespace corvilo::internal
