/*
 * Joins two sources into one picture of each content blocker: the plug-ins of the main bundle
 * decide which blockers exist, and a state file in the device's Safari directory supplies what was
 * stored about them. Queries list the plug-ins first and then look up their entries, so stored
 * data of a blocker that is not installed is ignored. Changes also start from the installed
 * blockers and then go through one locked read, change and write of the whole state. Nothing is
 * cached between calls, and loaded rules sit in separate files under the same lock.
 */
#include "platform/safari/SafariSettings.h"

#include <mutex>
#include <optional>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/extension/PlugIn.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace safari {
namespace fs = std::filesystem;
namespace {

// Guards every read-modify-write of the state files of all devices in the process.
std::mutex stateMutex;

std::vector<extension::PlugIn> installedContentBlockers() {
  std::vector<extension::PlugIn> blockers = extension::installedPlugIns(foundation::Bundle::main().bundlePath());
  std::erase_if(blockers, [](const extension::PlugIn& plugIn) {
    return plugIn.extensionPoint != extension::ExtensionPoint::contentBlocker;
  });
  return blockers;
}

// Compares identifiers exactly and neither reads the state nor takes the lock, so callers can run
// it before they lock stateMutex.
std::optional<extension::PlugIn> installedContentBlocker(const std::string& bundleIdentifier) {
  for (extension::PlugIn& plugIn : installedContentBlockers()) {
    if (plugIn.bundleIdentifier == bundleIdentifier) return std::move(plugIn);
  }
  return std::nullopt;
}

// The stored field of that type; a field of another type counts as absent, as in a corrupt state.
template <typename T>
std::optional<T> field(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) return std::nullopt;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!found->is_string()) return std::nullopt;
  } else if constexpr (std::is_same_v<T, size_t>) {
    // Refuses what get() would silently convert: -3 is held as a signed number and 1.5 as a
    // floating-point one, so both count as absent instead of turning into a wrong count.
    if (!found->is_number_unsigned()) return std::nullopt;
  } else {
    static_assert(std::is_same_v<T, long>);
    // True for signed and unsigned integers alike, so codes 6 and -6 are both read, while 6.5 is
    // absent.
    if (!found->is_number_integer()) return std::nullopt;
  }
  // get() throws on a mismatch such as a number read as a string, so the type checks have to come
  // first.
  return found->get<T>();
}

// A blocker's entry that holds text that is not valid UTF-8 reads as absent; the others stay.
nlohmann::json readState(const fs::path& file) {
  return foundation::readDictionaryFileKeepingSoundEntries(file, "Safari state");
}

ContentBlockerStatus statusOf(const extension::PlugIn& plugIn, const nlohmann::json& state) {
  ContentBlockerStatus status;
  status.bundleIdentifier = plugIn.bundleIdentifier;
  status.name = plugIn.name;
  auto entry = state.find(plugIn.bundleIdentifier);
  // A blocker without a usable entry keeps the defaults: off, no rule count and no error.
  if (entry == state.end() || !entry->is_object()) return status;
  status.enabled = field<bool>(*entry, "enabled").value_or(false);
  status.ruleCount = field<size_t>(*entry, "ruleCount");
  // Being an object is enough to count as an error: {"code": 6} alone gives code 6 with an empty
  // domain and message, while a lastError that is a plain string gives no error at all.
  if (auto error = entry->find("lastError"); error != entry->end() && error->is_object()) {
    status.lastError = foundation::Error{field<std::string>(*error, "domain").value_or(""),
                                         field<long>(*error, "code").value_or(0),
                                         field<std::string>(*error, "message").value_or("")};
  }
  return status;
}

}  // namespace

SafariSettings::SafariSettings(const device::Device& device) : directory_(device.safariPath()) {}

fs::path SafariSettings::stateFile() const { return directory_ / "ContentBlockers.state"; }

// Named after the extension's folder, so always a file of this directory.
fs::path SafariSettings::rulesFile(const extension::PlugIn& blocker) const {
  return directory_ / "ContentRules" / (blocker.name + ".json");
}

std::vector<ContentBlockerStatus> SafariSettings::contentBlockers() const {
  std::vector<extension::PlugIn> blockers = installedContentBlockers();
  // Taken after the plug-ins are listed, since it guards the state files and not the bundle.
  std::lock_guard lock(stateMutex);
  nlohmann::json state = readState(stateFile());
  std::vector<ContentBlockerStatus> statuses;
  for (const extension::PlugIn& plugIn : blockers) statuses.push_back(statusOf(plugIn, state));
  return statuses;
}

std::optional<ContentBlockerStatus> SafariSettings::contentBlocker(const std::string& bundleIdentifier) const {
  // Goes through contentBlockers(), which locks stateMutex, so this must not run while that lock
  // is held.
  for (ContentBlockerStatus& status : contentBlockers()) {
    if (status.bundleIdentifier == bundleIdentifier) return std::move(status);
  }
  return std::nullopt;
}

bool SafariSettings::isEnabled(const std::string& bundleIdentifier) const {
  std::optional<ContentBlockerStatus> status = contentBlocker(bundleIdentifier);
  return status && status->enabled;
}

bool SafariSettings::setEnabled(const std::string& bundleIdentifier, bool enabled) {
  if (!installedContentBlocker(bundleIdentifier)) return false;
  update(bundleIdentifier, [&](nlohmann::json& entry) { entry["enabled"] = enabled; });
  return true;
}

void SafariSettings::setAllEnabled(bool enabled) {
  // Each installed blocker gets its own read and write of the state; entries of other identifiers
  // are left as they are.
  for (const extension::PlugIn& plugIn : installedContentBlockers()) {
    update(plugIn.bundleIdentifier, [&](nlohmann::json& entry) { entry["enabled"] = enabled; });
  }
}

void SafariSettings::recordLoadedRules(const std::string& bundleIdentifier, size_t ruleCount, std::string_view rules) {
  // Needed for more than the check: rulesFile() builds the path from the plug-in's name, not from
  // the caller's identifier.
  std::optional<extension::PlugIn> blocker = installedContentBlocker(bundleIdentifier);
  if (!blocker) return;
  // The rules are written under the state's lock so that count and rules always match.
  update(bundleIdentifier, [&](nlohmann::json& entry) {
    fs::path file = rulesFile(*blocker);
    if (!foundation::createDirectory(file.parent_path()) || !foundation::writeFileAtomically(file, rules)) {
      foundation::logLine("cannot keep the loaded rules of " + bundleIdentifier);
    }
    entry["ruleCount"] = ruleCount;
    entry.erase("lastError");
  });
}

void SafariSettings::recordReloadError(const std::string& bundleIdentifier, const foundation::Error& error) {
  if (!installedContentBlocker(bundleIdentifier)) return;
  // Kept as the platform decodes bytes, so that the failure stays on record.
  update(bundleIdentifier, [&](nlohmann::json& entry) {
    // Unrepaired bytes would make the whole entry read as absent and lose enabled and ruleCount
    // with it. Only this field is replaced, so the count of the rules still loaded stays.
    entry["lastError"] = {{"domain", foundation::repairUtf8(error.domain)},
                          {"code", error.code},
                          {"message", foundation::repairUtf8(error.localizedDescription)}};
  });
}

std::optional<std::string> SafariSettings::loadedRules(const std::string& bundleIdentifier) const {
  std::optional<extension::PlugIn> blocker = installedContentBlocker(bundleIdentifier);
  if (!blocker) return std::nullopt;
  std::lock_guard lock(stateMutex);
  foundation::Result<std::string> rules = foundation::readStoredFile(rulesFile(*blocker));
  // A file that does not exist, as before the first successful reload, and a failed read both give
  // no rules.
  if (!rules) return std::nullopt;
  return std::move(rules).value();
}

void SafariSettings::update(const std::string& bundleIdentifier, const std::function<void(nlohmann::json&)>& change) {
  // Held from the read to the write so that two updates cannot overwrite each other's result. The
  // mutex is not recursive, so the change passed in must not call a method that locks it, such as
  // contentBlocker().
  std::lock_guard lock(stateMutex);
  nlohmann::json state = readState(stateFile());
  // Inserts a null entry for a blocker with none stored. That null, or a stored value of another
  // type, then becomes an empty object so that fields can be set by key.
  nlohmann::json& entry = state[bundleIdentifier];
  if (!entry.is_object()) entry = nlohmann::json::object();
  change(entry);
  if (!foundation::writeDictionaryFile(stateFile(), state)) {
    foundation::logLine("cannot write " + stateFile().string());
  }
}

}  // namespace safari
