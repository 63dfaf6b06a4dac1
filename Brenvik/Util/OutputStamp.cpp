/*
 * Tells whether a blocker's merged output still matches the stored switches, by keeping the keys
 * of the merged lists in a hidden file next to it. enabledListKeys() gives the keys,
 * writeOutputStamp() stores them, and outputIsStale() builds the text afresh and compares. Both
 * sides use stampText(), so changing its format makes stored stamps that name any list look stale.
 */
#include "Brenvik/Util/OutputStamp.h"

#include <memory>
#include <optional>
#include <system_error>

#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/UD.h"
#include "platform/foundation/Files.h"
#include "platform/mmkv/MMKV.h"

namespace brenvik {
namespace fs = std::filesystem;
namespace {

fs::path stampPath(const fs::path& directory, BlockExtenionType kind) {
  return directory / ("." + std::string(outputFileName(kind)) + ".stamp");
}

// Order counts, and the newline keeps keys apart: "a", "b" gives "a\nb\n", not the text of "ab".
// No keys give an empty text.
std::string stampText(const std::vector<std::string_view>& keys) {
  std::string text;
  for (std::string_view key : keys) {
    text += key;
    text += '\n';
  }
  return text;
}

}  // namespace

std::vector<std::string_view> enabledListKeys(BlockExtenionType kind) {
  std::vector<std::string_view> keys;
  std::shared_ptr<mmkv::MMKV> store = UD::store();
  if (!store) return keys;
  for (std::string_view key : listKeys(kind)) {
    if (key != kAllowListKey && store->getBoolForKey(std::string(key), false)) keys.push_back(key);
  }
  // Safari lets an "ignore-previous-rules" rule undo only the earlier rules of its own blocker, so
  // the user's allow list ends the rules of every kind.
  if (store->getBoolForKey(std::string(kAllowListKey), false)) keys.push_back(kAllowListKey);
  return keys;
}

bool writeOutputStamp(const fs::path& directory, BlockExtenionType kind, const std::vector<std::string_view>& keys) {
  return foundation::writeFileAtomically(stampPath(directory, kind), stampText(keys));
}

bool outputIsStale(const fs::path& directory, BlockExtenionType kind) {
  const std::string expected = stampText(enabledListKeys(kind));
  foundation::Result<std::string> stamp = foundation::readStoredFile(stampPath(directory, kind));
  if (stamp) return stamp.value() != expected;
  std::error_code error;
  // symlink_status looks at the entry itself, so a link without a target still counts as output.
  const bool hasOutput = fs::exists(fs::symlink_status(directory / outputFileName(kind), error));
  return hasOutput || !expected.empty();
}

}  // namespace brenvik
