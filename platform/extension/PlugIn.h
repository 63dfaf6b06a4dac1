#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/extension/NSExtensionRequestHandling.h"

namespace extension {

enum class ExtensionPoint { contentBlocker, webExtension };

// An extension installed with an application: PlugIns/<name>.appex/ holding Info.json and the
// plug-in's shared object.
struct PlugIn {
  std::string bundleIdentifier;
  std::string name;
  ExtensionPoint extensionPoint;
  std::filesystem::path executablePath;
};

// The extensions in the bundle at `bundlePath`, by name. Folders without a valid Info.json are
// left out.
std::vector<PlugIn> installedPlugIns(const std::filesystem::path& bundlePath);

std::optional<PlugIn> findPlugIn(const std::filesystem::path& bundlePath, const std::string& bundleIdentifier);

// Loads the plug-in's shared object (once per process; it stays loaded) and creates its
// principal object. Returns nullptr and sets `error` when either step fails.
std::unique_ptr<NSExtensionRequestHandling> makePrincipalObject(const PlugIn& plugIn, std::string* error);

}  // namespace extension
