/*
 * Holds the current device's presets in memory, backed by a JSON file in its library folder. An
 * update goes to the file first, then to memory, and is announced last; lookups answer from memory
 * and read the file again when the current device has changed. One mutex guards the copy in memory
 * and the device it belongs to. Notifications are posted outside that mutex, so observers can look
 * presets up.
 */
#include "platform/Hollin/Preset.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Hollin/Log.h"
#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"

namespace hollin {
namespace fs = std::filesystem;
namespace {

fs::path storePath(const device::Device& device) { return device.libraryPath() / "Hollin" / "presets.json"; }

// A missing file is the normal state before the first update and gives an empty object without a
// log line. Other read errors, text that does not parse and values that are not objects give an
// empty object too, but are logged. The file itself is left as it is until an update replaces it.
nlohmann::json readStore(const fs::path& path) {
  foundation::Result<std::string> bytes = foundation::readStoredFile(path);
  if (!bytes && bytes.error().code == ENOENT) return nlohmann::json::object();
  foundation::Result<nlohmann::json> parsed =
      bytes ? foundation::JSONSerialization::JSONObjectWithData(bytes.value()) : bytes.error();
  if (!parsed.ok() || !parsed.value().is_object()) {
    LLog("corrupt preset store " + path.string() + ", starting empty");
    return nlohmann::json::object();
  }
  return std::move(parsed).value();
}

// The presets of the current device, read from its store on first use after each launch.
class PresetStore {
 public:
  static PresetStore& shared() {
    static PresetStore store;
    return store;
  }

  // Reads the current device's store again; true when it holds presets.
  bool reload() {
    std::shared_ptr<device::Device> device = device::Device::currentShared();
    std::lock_guard lock(mutex_);
    load(device);
    return !presets_.empty();
  }

  bool replace(const nlohmann::json& presets) {
    if (!presets.is_object()) return false;
    // Turning the presets into text comes before anything is touched, so a value that cannot be
    // written as JSON changes neither file nor memory.
    foundation::Result<std::string> bytes = foundation::JSONSerialization::dataWithJSONObject(presets);
    if (!bytes.ok()) return false;
    std::shared_ptr<device::Device> device = device::Device::currentShared();
    fs::path path = storePath(*device);
    std::lock_guard lock(mutex_);
    // The file is written before memory changes; if that fails, lookups go on giving the old
    // presets, in step with the old file.
    if (!foundation::createDirectory(path.parent_path()) || !foundation::writeFileAtomically(path, bytes.value())) {
      LLog("cannot write the preset store " + path.string());
      return false;
    }
    // Recording the device along with its presets keeps the next lookup from reading back the file
    // just written.
    device_ = device;
    presets_ = presets;
    return true;
  }

  nlohmann::json value(const std::string& name) {
    std::shared_ptr<device::Device> device = device::Device::currentShared();
    std::lock_guard lock(mutex_);
    loadIfAnotherDevice(device);
    auto found = presets_.find(name);
    // The value is copied while the lock is held, so the caller's result is unaffected by a later
    // update.
    return found == presets_.end() ? nlohmann::json() : *found;
  }

  nlohmann::json all() {
    std::shared_ptr<device::Device> device = device::Device::currentShared();
    std::lock_guard lock(mutex_);
    loadIfAnotherDevice(device);
    return presets_;
  }

 private:
  void load(const std::shared_ptr<device::Device>& device) {
    device_ = device;
    presets_ = readStore(storePath(*device));
  }
  void loadIfAnotherDevice(const std::shared_ptr<device::Device>& device) {
    // An empty or expired weak pointer locks to null, which differs from a live device, so the
    // first lookup and one after the old device is gone both load.
    if (device_.lock() != device) load(device);
  }

  std::mutex mutex_;
  // Held weakly, so that this static store does not keep a device alive.
  std::weak_ptr<device::Device> device_;
  // Stays an object throughout: replace refuses other values and readStore falls back to an empty
  // object.
  nlohmann::json presets_ = nlohmann::json::object();
};

void postUpdated() { foundation::NotificationCenter::defaultCenter().post(JSONUpdatedNotification); }

// The keys a table of languages may answer for `language`, best first.
std::vector<std::string> languageKeys(std::string language) {
  std::vector<std::string> keys;
  // Cuts one part off the end each round: "zh-Hans-CN" gives "zh-Hans-CN", "zh-Hans" and "zh". A
  // language without a dash becomes empty, which ends the loop.
  while (!language.empty()) {
    keys.push_back(language);
    size_t dash = language.rfind('-');
    language.resize(dash == std::string::npos ? 0 : dash);
  }
  keys.push_back("others");
  keys.push_back("en");
  return keys;
}

nlohmann::json localizedEntry(const nlohmann::json& value) {
  if (!value.is_object()) return value;
  // The order of the keys decides, not that of the table: for "zh-Hant", a table with "zh" and
  // "others" gives "zh". The language is read at each lookup, and the entry found is returned
  // without being searched in turn.
  for (const std::string& key : languageKeys(Util::languageCode())) {
    auto found = value.find(key);
    if (found != value.end()) return *found;
  }
  return value;
}

}  // namespace

void JSON::setupPMs(const std::string& id, const std::string& key, const std::string& region,
                    const std::string& secret) {
  // Queued rather than posted here, so observers run after set-up has returned; an empty store
  // queues nothing.
  if (PresetStore::shared().reload()) dispatch::Queue::main()->async(postUpdated);
}

bool JSON::update(const nlohmann::json& presets) {
  if (!PresetStore::shared().replace(presets)) return false;
  // By now replace has released the store's mutex, so an observer that calls Preset::named sees
  // the new values and does not deadlock.
  postUpdated();
  return true;
}

nlohmann::json JSON::stored() { return PresetStore::shared().all(); }

nlohmann::json Preset::named(const std::string& name, bool localized) {
  nlohmann::json value = PresetStore::shared().value(name);
  return localized ? localizedEntry(value) : value;
}

}  // namespace hollin
