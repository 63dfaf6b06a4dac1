#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/device/Device.h"

namespace olcommon::testing {

inline constexpr const char* kEnvelopeTestAppKey = "5e9c0b27d4f81a3c6b70e2d9";

// Printable text that deflate hardly shrinks, the same for every run.
inline std::string noise(std::size_t length) {
  std::string text;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1103515245 + 12345;
    text.push_back(static_cast<char>('!' + (state >> 16) % 90));
  }
  return text;
}

// Imprint entries of these values (unset for nothing), each with a time and a guid.
inline OLTImprint::Property imprintEntries(const std::map<std::string, std::optional<std::string>>& values) {
  OLTImprint::Property property;
  for (const auto& [key, value] : values) {
    OLTImprintValue entry;
    if (value) entry.setValue(*value);
    entry.setTs(1700000000000);
    entry.setGuid("g-" + key);
    property[key] = entry;
  }
  return property;
}

// A library with the real envelope layer set as its builder, an app key, and helpers to activate
// the device, store an imprint, move the clock and list the waiting files.
class EnvelopeLayerTest : public LibraryTest {
 protected:
  EnvelopeLayerTest() { startLibrary(); }

  void startLibrary() {
    library_->setEnvelopeBuilder(OLEnvelopeBuild::envelopeBuilding());
    OLConfigureCache::setObject(kEnvelopeTestAppKey, "appkey");
  }
  // The next launch of the app on the same device.
  void relaunchLibrary() {
    relaunch();
    startLibrary();
  }

  static OLEnvelopeBuild& builder() { return OLEnvelopeBuild::sharedInstance(); }
  static void activate() { OLConfigureCache::setObject("YES", "olZeroKey"); }
  static void setEncryptionSwitch(bool on) { OLConfigureCache::sharedInstance().setEncryptEnabled(on); }
  // Stores an imprint of these values (nothing for an unset value) with a valid checksum.
  static void storeImprint(const std::map<std::string, std::optional<std::string>>& values) {
    OLTImprint imprint(imprintEntries(values), 1, "");
    imprint.setChecksum(OLBuildPayload::generateImprintChecksum(imprint));
    foundation::Result<std::string> bytes = imprint.write();
    const std::string& data = bytes.value();
    OLConfigureCache::setObject(nlohmann::json::binary(std::vector<std::uint8_t>(data.begin(), data.end())), "olImprint");
  }
  // Moves the device clock on by `ms` milliseconds.
  void advanceClock(int ms = 1) { device_->dispatch().runFor(ms / 1000.0); }

  static std::vector<std::filesystem::path> mainFiles() { return OLFileUtility::envelopeFiles(); }
  static std::vector<std::filesystem::path> filesIn(const std::string& folder) {
    return OLFileUtility::itemsInDir(OLFileUtility::ostrelDirectory() / folder, "_envelope.log");
  }
  static std::vector<std::string> names(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> found;
    for (const auto& file : files) found.push_back(file.filename().string());
    return found;
  }
};

}  // namespace olcommon::testing
