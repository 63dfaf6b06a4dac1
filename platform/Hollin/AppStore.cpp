/*
 * Lets a store page be recorded on the current device just when the identifier passes a
 * digits-only check.
 */
#include "platform/Hollin/AppStore.h"

#include <algorithm>

#include "platform/Hollin/Log.h"
#include "platform/device/Device.h"

namespace hollin {
namespace {

bool isStoreIdentifier(const std::string& text) {
  // The empty check is needed because all_of is true of an empty range; 20 digits pass and 21 do
  // not.
  return !text.empty() && text.size() <= 20 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

AppStore& AppStore::shared() {
  static AppStore store;
  return store;
}

void AppStore::show(const std::string& appID, bool inApp) {
  if (!isStoreIdentifier(appID)) {
    LLog("not a store identifier, showing nothing");
    return;
  }
  device::Device::current().record("app-store", {{"appID", appID}, {"inApp", inApp}});
}

}  // namespace hollin
