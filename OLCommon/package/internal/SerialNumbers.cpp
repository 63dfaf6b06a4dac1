/*
 * Hands out increasing serial numbers and keeps the next one in a small file. The first call to
 * take loads the number from the file, else from the defaults, else starts at 1; later calls use
 * the copy in memory. Loading, counting and writing happen under one mutex, so concurrent callers
 * take their turns.
 */
#include "OLCommon/package/internal/SerialNumbers.h"

#include <charconv>
#include <limits>
#include <string>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "platform/device/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace olcommon::internal {
namespace {

constexpr const char* kSerialNumberFileName = "olSerialNum.counter";

// The decimal number a serial file holds, with or without a final line break.
std::optional<std::int64_t> storedSerial(const std::string& text) {
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  if (!text.empty() && text.back() == '\n') --end;
  auto [stop, error] = std::from_chars(text.data(), end, number);
  // The whole text must be one number: "42\n" gives 42, while "42x" and an empty text give
  // nothing.
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

}  // namespace

SerialNumbers::SerialNumbers(std::filesystem::path file) : file_(std::move(file)) {}

SerialNumbers& SerialNumbers::sharedInstance() {
  LibraryContext& library = LibraryContext::current();
  EnvelopeLayer& layer = library.envelopeLayer();
  // The instance is kept in the current library context's envelope layer, not in a function-local
  // static, and its file path comes from that context's device.
  return madeOnce(layer.serialNumbersOnce, layer.serialNumbers, [&library] {
    return std::make_unique<SerialNumbers>(library.device().preferencesPath() / kSerialNumberFileName);
  });
}

std::int64_t SerialNumbers::loaded() {
  if (next_) return *next_;
  // An unreadable file and a damaged one both leave next_ empty, which leads to the fallback
  // below.
  if (foundation::Result<std::string> text = foundation::readStoredFile(file_)) {
    next_ = storedSerial(text.value());
    if (!next_) foundation::logLine("Envelopes: the damaged serial number file " + file_.string() + " starts again");
  }
  if (!next_) {
    // Written by an earlier version, the number is in the defaults; it moves here once stored.
    const std::optional<nlohmann::json> kept = OLConfigureCache::objectWithKey(kSerialNumKey);
    next_ = kept && kept->is_number_integer() ? kept->get<std::int64_t>() : 1;
    // The old entry is removed only after the file is written; if writing fails, the number is
    // still in the defaults for the next start.
    if (foundation::createDirectory(file_.parent_path()) &&
        foundation::writeFileDurably(file_, std::to_string(*next_) + "\n")) {
      OLConfigureCache::removeObjectForKey(kSerialNumKey);
    }
  }
  return *next_;
}

std::int64_t SerialNumbers::take() {
  std::lock_guard lock(mutex_);
  const std::int64_t number = loaded();
  // At the largest value the number stays where it is, since adding 1 would overflow.
  const std::int64_t following = number == std::numeric_limits<std::int64_t>::max() ? number : number + 1;
  next_ = following;
  // The file gets the following number: when 7 is handed out, it holds 8 before take returns. A
  // failed write is logged and the caller still gets its number, with the count going on in
  // memory.
  if (!foundation::createDirectory(file_.parent_path()) ||
      !foundation::writeFileDurably(file_, std::to_string(following) + "\n")) {
    foundation::logLine("Envelopes: cannot store the serial number in " + file_.string());
  }
  return number;
}

}  // namespace olcommon::internal
