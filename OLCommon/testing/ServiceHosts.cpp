/*
 * Finds the built application bundle and derives from it what tests need: a changed copy set as
 * the main bundle, the service hosts, and the names for a certificate. Failures are thrown as
 * std::runtime_error with the path or reason.
 */
#include "OLCommon/testing/ServiceHosts.h"

#include <stdexcept>
#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ExecutablePath.h"
#include "platform/foundation/Files.h"

namespace olcommon::testing {

std::filesystem::path shippedBundlePath() {
  // Build outputs sit below the build directory that holds the built bundle.
  std::filesystem::path directory = foundation::executableDirectory();
  // Climbs one folder at a time. The root is its own parent, which ends the loop there, so the
  // check is repeated below to tell a find from running out of folders.
  while (!std::filesystem::exists(directory / "Brenvik.app" / "Info.json") && directory != directory.parent_path()) {
    directory = directory.parent_path();
  }
  if (!std::filesystem::exists(directory / "Brenvik.app" / "Info.json")) {
    throw std::runtime_error("no built Brenvik.app above " + foundation::executableDirectory().string());
  }
  return directory / "Brenvik.app";
}

void useShippedBundleWith(const std::filesystem::path& path, const nlohmann::json& changes) {
  const std::optional<std::string> built = foundation::readFile(shippedBundlePath() / "Info.json");
  if (!built) throw std::runtime_error("cannot read the Info.json of " + shippedBundlePath().string());
  nlohmann::json info = nlohmann::json::parse(*built);
  // Replaces whole top-level values: a nested object in the changes takes the place of the old one
  // and is not merged with it.
  info.update(changes);
  if (!foundation::createDirectory(path) || !foundation::writeFile(path / "Info.json", info.dump())) {
    throw std::runtime_error("cannot write a bundle at " + path.string());
  }
  foundation::Bundle::setMain(path);
}

ServiceHosts ServiceHosts::shipped() {
  std::shared_ptr<foundation::Bundle> bundle = foundation::Bundle::bundleWithPath(shippedBundlePath());
  if (!bundle) throw std::runtime_error("cannot open " + shippedBundlePath().string());
  foundation::Result<olcommon::ServiceHosts> hosts = fromBundle(*bundle);
  if (!hosts) throw std::runtime_error(hosts.error().localizedDescription);
  // Fills the base part of the derived struct, which adds no fields of its own.
  return ServiceHosts{std::move(hosts).value()};
}

std::vector<std::string> ServiceHosts::certificateNames() const {
  return {logPrimary,        logSecondary,      statelessPrimary, statelessSecondary,
          remoteConfigFetch, remoteConfigABLog, deepLinkMatch,    "*." + logDomain};
}

}  // namespace olcommon::testing
