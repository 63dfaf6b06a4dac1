#include "Brenvik/Util/UD.h"

#include <cmath>
#include <mutex>
#include <span>
#include <string_view>

#include "Brenvik/Util/ListKeys.h"
#include "platform/Hollin/Util.h"
#include "platform/device/Device.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

constexpr const char* kStoreIdentifier = "Brenvik";

// Counts the switched-on keys of a group.
template <size_t N>
int enabledCount(const std::array<std::string_view, N>& keys) {
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  if (!store) return 0;
  int count = 0;
  for (std::string_view key : keys) {
    if (store->getBoolForKey(std::string(key), false)) ++count;
  }
  return count;
}

}  // namespace

std::shared_ptr<mmkv::MMKV> UD::store() {
  // One store per device, made once; a test process goes through many devices.
  static std::mutex mutex;
  static std::weak_ptr<device::Device> storeDevice;
  static std::shared_ptr<mmkv::MMKV> cached;
  std::shared_ptr<device::Device> current = device::Device::currentShared();
  std::lock_guard lock(mutex);
  if (storeDevice.lock() != current) {
    cached.reset();  // let go first, so that a relaunch reads the store's file again
    cached = mmkv::MMKV::mmkvWithID(kStoreIdentifier, hollin::Util::libraryPath());
    storeDevice = current;
  }
  return cached;
}

std::optional<BVListData> UD::whiteList() { return listData(kWhiteListDataKey); }

std::optional<BVListData> UD::blackList() { return listData(kBlackListDataKey); }

std::optional<BVListData> UD::listData(const std::string& key) {
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  if (!store) return std::nullopt;
  return store->getObjectOfClass<BVListData>(key);
}

int UD::enabledFilterCount() { return enabledCount(kFeatureListKeys); }

int UD::enabledLanguageCount() { return enabledCount(kLanguageListKeys); }

int UD::customListState() { return enabledCount(kCustomListKeys); }

int UD::enabledSafetyCount() { return enabledCount(kSafetyListKeys); }

long long UD::totalRuleCount() {
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  if (!store) return 0;
  long long total = 0;
  for (std::string_view key : kAllListKeys) {
    if (!store->getBoolForKey(std::string(key), false)) continue;
    const float count = store->getFloatForKey(ruleCountKey(listFileName(key)), 0);
    // A count no list can have (not finite, or beyond any file) would overflow the conversion.
    if (std::isfinite(count) && std::fabs(count) < 1e15f) total += static_cast<long long>(count);
  }
  return total;
}

}  // namespace brenvik
