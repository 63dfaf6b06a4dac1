#include "Brenvik/Util/RuleMerge.h"

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Brenvik/Util/JsonArrayScanner.h"
#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/OutputStamp.h"
#include "Brenvik/Util/RuleInstallGate.h"
#include "Brenvik/Util/RulesDirectory.h"
#include "platform/Hollin/Log.h"
#include "platform/device/Device.h"
#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/Files.h"

namespace brenvik {
namespace fs = std::filesystem;
namespace {

// Writes "[", the elements of each appended array separated by commas, and "]".
class MergedArray {
 public:
  explicit MergedArray(foundation::AtomicFileWriter& output) : output_(output) { output_.write("["); }

  // False when `text` is not a JSON array.
  bool append(std::string_view text) {
    Separated sink(output_, count_ > 0);
    std::optional<size_t> count = scanJsonArray(text, &sink);
    if (!count) return false;
    count_ += *count;
    return true;
  }

  size_t count() const { return count_; }

  // Safari reads the file after the app has asked it to reload: it is on the disk before it takes
  // the name.
  bool finish() {
    output_.write("]");
    return output_.commitDurably().ok();
  }

 private:
  // Puts a comma before the first chunk of a list when elements precede it.
  class Separated : public JsonChunkSink {
   public:
    Separated(foundation::AtomicFileWriter& out, bool needsComma) : out_(out), needsComma_(needsComma) {}
    void write(std::string_view chunk) override {
      if (needsComma_) {
        out_.write(",");
        needsComma_ = false;
      }
      out_.write(chunk);
    }

   private:
    foundation::AtomicFileWriter& out_;
    bool needsComma_;
  };

  foundation::AtomicFileWriter& output_;
  size_t count_ = 0;
};

// Appends the rules of the list `key`, read whole: a list is scanned once, and reading it costs less
// than taking a fresh mapping's pages one by one.
std::optional<RebuildError> appendList(MergedArray& merged, const fs::path& directory, std::string_view key) {
  foundation::Result<std::string> list = foundation::readStoredFile(directory / listFileName(key));
  if (!list) return RebuildError::listUnreadable;
  // A user list of two bytes is an empty list ("[]"), or nothing worth reading.
  const bool userList = key == kAllowListKey || key == kBlockListKey;
  if (userList && list.value().size() == 2) return std::nullopt;
  if (!merged.append(list.value())) return RebuildError::listInvalid;
  return std::nullopt;
}

std::optional<RebuildError> merge(BlockExtenionType kind) {
  std::optional<fs::path> directory = rulesDirectoryURL();
  if (!directory) return RebuildError::noContainer;
  foundation::Result<std::unique_ptr<foundation::AtomicFileWriter>> output =
      foundation::AtomicFileWriter::create(*directory / outputFileName(kind));
  if (!output) return RebuildError::writeFailed;
  MergedArray merged(*output.value());

  const std::vector<std::string_view> keys = enabledListKeys(kind);
  const bool allowListOn = !keys.empty() && keys.back() == kAllowListKey;
  for (std::string_view key : std::span(keys).first(keys.size() - (allowListOn ? 1 : 0))) {
    if (std::optional<RebuildError> error = appendList(merged, *directory, key)) return error;
  }
  if (merged.count() == 0) {
    foundation::Result<std::string> ignore = foundation::readStoredFile(*directory / kIgnoreListFileName);
    if (!ignore || !merged.append(ignore.value())) return RebuildError::ignoreListUnusable;
  }
  if (allowListOn) {
    if (std::optional<RebuildError> error = appendList(merged, *directory, kAllowListKey)) return error;
  }
  if (!merged.finish()) return RebuildError::writeFailed;
  if (!writeOutputStamp(*directory, kind, keys)) hollin::LLog("cannot stamp " + std::string(outputFileName(kind)));
  return std::nullopt;
}

// The outcome of each kind's last rebuild, for the reload that follows it.
struct LastRebuilds {
  std::mutex mutex;
  std::weak_ptr<device::Device> device;
  std::array<std::optional<RebuildError>, kAllBlockerKinds.size()> errors;
};

LastRebuilds& lastRebuilds() {
  static LastRebuilds rebuilds;
  return rebuilds;
}

}  // namespace

std::string_view describe(RebuildError error) {
  switch (error) {
    case RebuildError::noContainer:
      return "the app-group container is unavailable";
    case RebuildError::listUnreadable:
      return "an enabled list file is missing or unreadable";
    case RebuildError::listInvalid:
      return "an enabled list file is not a JSON array";
    case RebuildError::ignoreListUnusable:
      return "block_ignore.json is missing or not a JSON array";
    case RebuildError::writeFailed:
      return "the output file could not be written";
  }
  return "unknown";
}

std::optional<RebuildError> rebuildBlockerRules(BlockExtenionType kind) {
  waitForRuleInstalls();
  std::optional<RebuildError> error = merge(kind);
  if (error) {
    hollin::LLog("Rebuild of " + std::string(outputFileName(kind)) + " wrote nothing: " +
                 std::string(describe(*error)));
  }
  LastRebuilds& rebuilds = lastRebuilds();
  std::lock_guard lock(rebuilds.mutex);
  std::shared_ptr<device::Device> current = device::Device::currentShared();
  if (rebuilds.device.lock() != current) {
    rebuilds.errors = {};
    rebuilds.device = current;
  }
  rebuilds.errors[static_cast<size_t>(kind)] = error;
  return error;
}

std::optional<RebuildError> takeRebuildError(BlockExtenionType kind) {
  LastRebuilds& rebuilds = lastRebuilds();
  std::lock_guard lock(rebuilds.mutex);
  if (rebuilds.device.lock() != device::Device::currentShared()) return std::nullopt;
  return std::exchange(rebuilds.errors[static_cast<size_t>(kind)], std::nullopt);
}

}  // namespace brenvik
