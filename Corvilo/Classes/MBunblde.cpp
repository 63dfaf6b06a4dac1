/*
 * Locates the framework bundle from the path of the loaded library itself and opens the text and
 * image bundles inside it.
 */
#include "Corvilo/Classes/MBunblde.h"

#include <dlfcn.h>

#include "Corvilo/Classes/internal/ResourceBundle.h"

namespace corvilo {

std::filesystem::path MBunblde::frameworkBundlePath() {
  static const int kAnchor = 0;  // any object of this library locates it
  Dl_info info{};
  // Without a file name the path is empty, and resourceBundle() answers that with the main bundle.
  if (dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path() / "Corvilo.framework";
}

std::shared_ptr<const foundation::Bundle> MBunblde::i18n_bundle() {
  return internal::resourceBundle(frameworkBundlePath(), "Corvilo_i18n.bundle");
}

std::shared_ptr<const foundation::Bundle> MBunblde::images_bundle() {
  return internal::resourceBundle(frameworkBundlePath(), "Corvilo_Images.bundle");
}

}  // namespace corvilo
