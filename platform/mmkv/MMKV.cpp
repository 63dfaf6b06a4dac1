#include "platform/mmkv/MMKV.h"

#include <unistd.h>

#include <map>
#include <utility>
#include <vector>

#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace mmkv {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

std::mutex storesMutex;
std::map<fs::path, std::weak_ptr<MMKV>> stores;

bool isPlainFileName(const std::string& name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::shared_ptr<MMKV> MMKV::mmkvWithID(const std::string& mmapID, const fs::path& rootDir) {
  if (!isPlainFileName(mmapID)) return nullptr;
  if (!foundation::createDirectory(rootDir) || ::access(rootDir.c_str(), W_OK | X_OK) != 0) return nullptr;
  std::error_code error;
  fs::path file = fs::weakly_canonical(fs::absolute(rootDir, error) / mmapID, error);
  if (error) return nullptr;
  std::lock_guard lock(storesMutex);
  std::shared_ptr<MMKV> store = stores[file].lock();
  if (!store) {
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    store.reset(new MMKV(file));
    stores[file] = store;
  }
  return store;
}

MMKV::MMKV(fs::path file) : file_(std::move(file)), values_(foundation::readDictionaryFile(file_, "MMKV")) {}

std::optional<json> MMKV::valueForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return *found;
}

bool MMKV::getBoolForKey(const std::string& key, bool defaultValue) const {
  std::optional<json> value = valueForKey(key);
  return value && value->is_boolean() ? value->get<bool>() : defaultValue;
}

float MMKV::getFloatForKey(const std::string& key, float defaultValue) const {
  std::optional<json> value = valueForKey(key);
  return value && value->is_number_float() ? static_cast<float>(value->get<double>()) : defaultValue;
}

std::optional<std::string> MMKV::getStringForKey(const std::string& key) const {
  std::optional<json> value = valueForKey(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> MMKV::getDataForKey(const std::string& key) const {
  std::optional<json> value = valueForKey(key);
  if (!value || !value->is_binary()) return std::nullopt;
  const auto& bytes = value->get_binary();
  return std::string(bytes.begin(), bytes.end());
}

bool MMKV::setBool(bool value, const std::string& key) { return store(value, key); }
bool MMKV::setFloat(float value, const std::string& key) { return store(static_cast<double>(value), key); }
bool MMKV::setString(std::string_view value, const std::string& key) { return store(std::string(value), key); }

bool MMKV::setData(std::string_view bytes, const std::string& key) {
  return store(json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), key);
}

bool MMKV::containsKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

void MMKV::removeValueForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (values_.erase(key) > 0) save();
}

bool MMKV::store(json value, const std::string& key) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
  return save();
}

bool MMKV::save() {
  if (foundation::writeDictionaryFile(file_, values_)) return true;
  foundation::logLine("cannot write MMKV file " + file_.string());
  return false;
}

}  // namespace mmkv
