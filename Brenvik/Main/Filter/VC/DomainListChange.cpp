#include "Brenvik/Main/Filter/VC/DomainListChange.h"

#include <memory>
#include <utility>

#include "Brenvik/Main/Filter/VC/CustomRules.h"
#include "Brenvik/Util/UD.h"
#include "platform/device/Device.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace {

// The changes of one list since its rule file was last written. The saves scheduled for them hold
// it; the first to end settles it.
struct UnsavedChanges {
  std::weak_ptr<device::Device> device;
  std::vector<std::string> saved;  // the list as its rule file holds it
  std::vector<std::function<void()>> restored;
  bool settled = false;
};

std::weak_ptr<UnsavedChanges>& unsavedChangesSlot(BlockList list) {
  static std::weak_ptr<UnsavedChanges> slots[2];
  return slots[list == BlockList::whitelist ? 0 : 1];
}

void storeDomains(BlockList list, std::vector<std::string> domains) {
  if (std::shared_ptr<mmkv::MMKV> store = UD::store())
    store->setObject(BVListData(std::move(domains)), traitsOf(list).dataKey);
}

// The unsaved changes of the list on the current device, begun now when there are none.
std::shared_ptr<UnsavedChanges> unsavedChanges(BlockList list) {
  std::weak_ptr<UnsavedChanges>& slot = unsavedChangesSlot(list);
  std::shared_ptr<UnsavedChanges> changes = slot.lock();
  if (changes && !changes->settled && changes->device.lock() == device::Device::currentShared()) return changes;
  changes = std::make_shared<UnsavedChanges>();
  changes->device = device::Device::currentShared();
  changes->saved = storedDomains(list);
  slot = changes;
  return changes;
}

void settle(BlockList list, UnsavedChanges& changes, bool saved) {
  if (changes.settled) return;
  changes.settled = true;
  if (saved) return;
  storeDomains(list, changes.saved);
  for (const auto& restored : changes.restored) {
    if (restored) restored();
  }
}

}  // namespace

void changeStoredDomains(BlockList list, std::vector<std::string> domains, std::function<void()> restored) {
  std::shared_ptr<UnsavedChanges> changes = unsavedChanges(list);
  changes->restored.push_back(std::move(restored));
  storeDomains(list, std::move(domains));
  scheduleCustomRulesSave(list == BlockList::whitelist,
                          [list, changes](bool saved) { settle(list, *changes, saved); });
}

}  // namespace brenvik
