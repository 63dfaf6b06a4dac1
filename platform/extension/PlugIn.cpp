/*
 * Finds the extensions in a bundle's plug-in folder, loads their shared objects and creates their
 * principal objects. Discovery reads the disk on each call and skips folders whose description is
 * incomplete. Loading goes through a process-wide table of handles guarded by a mutex, so each
 * path is opened successfully at most once.
 */
#include "platform/extension/PlugIn.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"

namespace extension {
namespace fs = std::filesystem;
namespace {

constexpr const char* kPlugInsFolder = "PlugIns";
constexpr const char* kExtensionSuffix = ".appex";

// Keeps the executable directly inside its .appex folder: a name such as "../other" or "/lib/x"
// would lead the joined path elsewhere.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::optional<ExtensionPoint> extensionPointNamed(const std::string& name) {
  if (name == "content-blocker") return ExtensionPoint::contentBlocker;
  if (name == "web-extension") return ExtensionPoint::webExtension;
  return std::nullopt;
}

std::optional<PlugIn> readPlugIn(const fs::path& appex) {
  std::shared_ptr<foundation::Bundle> bundle = foundation::Bundle::bundleWithPath(appex);
  if (!bundle) return std::nullopt;
  auto text = [&](const char* key) -> std::string {
    nlohmann::json value = bundle->objectForInfoDictionaryKey(key);
    // A value that is not a string reads as empty, which the check below rejects for all three
    // keys.
    return value.is_string() ? value.get<std::string>() : std::string();
  };
  std::string identifier = text("CFBundleIdentifier");
  std::string executable = text("CFBundleExecutable");
  std::optional<ExtensionPoint> point = extensionPointNamed(text("NSExtensionPointIdentifier"));
  if (identifier.empty() || !isPlainFileName(executable) || !point) return std::nullopt;
  // "Blocker.appex" gives the name "Blocker".
  std::string name = appex.stem().string();
  return PlugIn{identifier, name, *point, appex / executable};
}

// Handles of loaded plug-ins by path. Never closed: principal objects and anything they left
// running keep pointing into the plug-in's code.
std::mutex loadedMutex;
std::map<fs::path, void*>& loadedPlugIns() {
  // Allocated and never deleted, so the table stays usable while static objects are destroyed at
  // exit.
  static auto* loaded = new std::map<fs::path, void*>();
  return *loaded;
}

void* load(const fs::path& path, std::string* error) {
  std::lock_guard lock(loadedMutex);
  auto [it, inserted] = loadedPlugIns().try_emplace(path, nullptr);
  // The null placeholder is never seen here: the lock is held until it is filled in or erased.
  if (!inserted) return it->second;
  // Each plug-in exports the same factory symbol, so RTLD_LOCAL keeps them apart. RTLD_NOW makes
  // an unresolved function fail here rather than at its first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Forgets the failed path so that a later call tries again.
    loadedPlugIns().erase(it);
    const char* message = dlerror();
    *error = message ? message : "cannot load " + path.string();
    return nullptr;
  }
  it->second = handle;
  return handle;
}

}  // namespace

std::vector<PlugIn> installedPlugIns(const fs::path& bundlePath) {
  std::vector<PlugIn> plugIns;
  std::error_code ec;
  // With the error code given, a missing folder yields an empty range instead of an exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(bundlePath / kPlugInsFolder, ec)) {
    if (!entry.is_directory(ec) || entry.path().extension() != kExtensionSuffix) continue;
    if (std::optional<PlugIn> plugIn = readPlugIn(entry.path())) plugIns.push_back(std::move(*plugIn));
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(plugIns.begin(), plugIns.end(), [](const PlugIn& a, const PlugIn& b) { return a.name < b.name; });
  return plugIns;
}

std::optional<PlugIn> findPlugIn(const fs::path& bundlePath, const std::string& bundleIdentifier) {
  for (PlugIn& plugIn : installedPlugIns(bundlePath)) {
    // If two plug-ins share an identifier, the first by name is taken.
    if (plugIn.bundleIdentifier == bundleIdentifier) return std::move(plugIn);
  }
  return std::nullopt;
}

std::unique_ptr<NSExtensionRequestHandling> makePrincipalObject(const PlugIn& plugIn, std::string* error) {
  void* handle = load(plugIn.executablePath, error);
  if (!handle) return nullptr;
  auto factory = reinterpret_cast<PrincipalObjectFactory>(dlsym(handle, kPrincipalObjectFactorySymbol));
  if (!factory) {
    *error = plugIn.executablePath.string() + " has no principal class";
    return nullptr;
  }
  // Takes ownership at once. Deleting the object later runs the plug-in's own destructor, which
  // needs its code still loaded.
  std::unique_ptr<NSExtensionRequestHandling> object(factory());
  if (!object) *error = plugIn.name + " created no principal object";
  return object;
}

}  // namespace extension
