// Dispatcher type 7: the optional device-identifier module's version and data.

#include <chrono>
#include <exception>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/device/Device.h"
#include "platform/objc/Registry.h"

namespace olcommon::internal {
namespace {

// Stored for both the version and the data as soon as either call throws.
constexpr const char* kFailedAnswer = "SELECT_ERROR";
constexpr const char* kEmptyAnswer = "EMPTY_ID";

// An answer without text counts as empty too: a module that returns the number 7 or "" ends up as
// "EMPTY_ID".
std::string answerOf(const objc::Value& value) {
  std::string text = value.text().value_or("");
  return text.empty() ? kEmptyAnswer : text;
}

}  // namespace

// Both questions share one try block, so the two answers fail together: when the data call throws,
// a version already read is overwritten as well. The elapsed milliseconds cover both calls and are
// stored on success and failure alike.
void probeDeviceIdentifier(LibraryContext& library) {
  const device::Clock& clock = library.device().clock();
  const device::Clock::TimePoint start = clock.now();
  std::string version;
  std::string data;
  try {
    version = answerOf(objc::performClassMethod(kDeviceIdentifierClass, kDeviceIdentifierVersionSelector));
    data = answerOf(objc::performClassMethod(kDeviceIdentifierClass, kDeviceIdentifierDataSelector));
  } catch (const std::exception&) {
    version = kFailedAnswer;
    data = kFailedAnswer;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  OLConfigureCache::setObject({{"zdata", data}, {"zdata_ver", version}, {"zdata_req_ts", elapsed}}, kZidDataKey);
}

}  // namespace olcommon::internal
