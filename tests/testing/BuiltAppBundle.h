#pragma once

#include <dlfcn.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"

namespace scenario_testing {

// Makes the built application bundle the main bundle. The platform library is built into the
// bundle's Frameworks folder, so the bundle is two levels up from it.
inline void useBuiltAppBundle() {
  Dl_info library{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&foundation::Bundle::setMain), &library), 0);
  foundation::Bundle::setMain(std::filesystem::path(library.dli_fname).parent_path().parent_path());
}

}  // namespace scenario_testing
