#pragma once

#include <filesystem>
#include <memory>

#include "platform/foundation/Bundle.h"

namespace corvilo {

// Corvilo's resource bundles, found anew on every access in the framework bundle. The library is
// installed in Brenvik.app/Frameworks, where the application's loader path finds it, and its
// framework bundle is the directory "Corvilo.framework" beside it:
//
//   Frameworks/libCorvilo.so
//   Frameworks/Corvilo.framework/Resources/Corvilo_i18n.bundle/<language>.lproj/Localizable.json
//   Frameworks/Corvilo.framework/Resources/Corvilo_Images.bundle/<name>.png
//
// A bundle that cannot be opened there gives the main bundle instead.
class MBunblde {
 public:
  static std::shared_ptr<const foundation::Bundle> i18n_bundle();
  static std::shared_ptr<const foundation::Bundle> images_bundle();

  // The framework bundle: "Corvilo.framework" in the directory the library was loaded from.
  static std::filesystem::path frameworkBundlePath();
};

}  // namespace corvilo
