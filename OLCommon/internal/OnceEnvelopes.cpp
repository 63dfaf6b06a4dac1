// Dispatcher types 3 and 4: the envelopes built once per process.

#include <mutex>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"

namespace olcommon::internal {
namespace {

// The closing slash is part of the mark, so the byte after it is the first of the file's name.
constexpr std::string_view kHiddenDirectoryMark = ".ostrel/";
constexpr char kDeviceInformationType = 'i';

// The envelope type: the first letter of the file's name after the hidden directory.
char envelopeType(const std::filesystem::path& file) {
  const std::string text = file.string();
  const std::size_t mark = text.find(kHiddenDirectoryMark);
  // In "/x/.ostrel/i_1" the mark starts at 3 and is 8 long, so the type is the byte at 11, 'i'. A
  // path without the mark, or ending with it, has no type.
  if (mark == std::string::npos || mark + kHiddenDirectoryMark.size() >= text.size()) return '\0';
  return text[mark + kHiddenDirectoryMark.size()];
}

bool deviceInformationWaits() {
  for (const std::filesystem::path& file : OLFileUtility::envelopeFiles()) {
    if (envelopeType(file) == kDeviceInformationType) return true;
  }
  return false;
}

// Here the mark "z==" may stand anywhere in the file's name.
bool activationWaits() {
  for (const std::filesystem::path& file : OLFileUtility::envelopeFiles()) {
    if (file.filename().string().find("z==") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Activation is tested outside the guard, so calls made before it do not use up the single turn.
// Being offline or finding such an envelope waiting does use it up. If the build throws, call_once
// leaves the turn open for a later call.
void buildDeviceInformationOnce(LibraryContext& library, EnvelopeBuilding& builder) {
  if (!isActivated()) return;
  std::call_once(library.onceGuards().deviceInformation, [&] {
    if (library.configureCache().eNetStatus() == 0 || deviceInformationWaits()) return;
    const nlohmann::json result = builder.buildEnvelopeWithHeader({{"i_sdk_v", "1.2.0"}}, builder.buildInternalData(),
                                                                  std::nullopt, "i", kLibraryVersion);
    // The cached value is kept only when the result is an object with "exception"; a result that
    // is no object clears it too.
    if (!result.is_object() || !result.contains("exception")) OLConfigureCache::removeObjectForKey(kWifiValueKey);
  });
}

// Unlike above, the activation test is inside the guard, so the first call that returns settles
// the matter for as long as the guard lives.
void buildActivationOnce(LibraryContext& library, EnvelopeBuilding& builder) {
  std::call_once(library.onceGuards().activation, [&] {
    if (isActivated() || activationWaits()) return;
    const nlohmann::json header = {
        {"appkey", OLUtils::appkey()}, {"app_version", OLUtils::appShortVersionString()}, {"os", OLUtils::osString()}};
    builder.buildZeroEnvelopeWithExtHeader(header, nullptr);
  });
}

}  // namespace olcommon::internal
