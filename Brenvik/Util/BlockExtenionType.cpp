/*
 * Holds one table that ties each blocker kind to its list keys, merged rule file and extension
 * identifier; the three public functions each return one column of the kind's row. A new kind
 * needs a row at the position of its raw value.
 */
#include "Brenvik/Util/BlockExtenionType.h"

#include "Brenvik/Util/ListKeys.h"

namespace brenvik {
namespace {

inline constexpr std::array<std::string_view, 1> kAdsKeys = {"block_ads"};
// The order within these arrays is the order that listKeys hands to the merge.
inline constexpr std::array<std::string_view, 5> kAnnoyanceKeys = {
    "block_annoyances", "block_comments", "block_adult", "block_images", "block_fonts"};
inline constexpr std::array<std::string_view, 2> kTrackerKeys = {"block_trackers", "block_social"};

struct KindEntry {
  // A view, not a copy: the key arrays have static storage, so spans returned by listKeys stay
  // valid.
  std::span<const std::string_view> keys;
  std::string_view outputFile;
  std::string_view bundleIdentifier;
};

// Indexed by raw value.
const std::array<KindEntry, 6> kKinds = {{
    {kAdsKeys, "quellaryExt.json", "com.Mirrowan.Brenvik.Siftwell"},
    {kAnnoyanceKeys, "annoyBlockerExt.json", "com.Mirrowan.Brenvik.Nettlow"},
    {kTrackerKeys, "spoorlinExt.json", "com.Mirrowan.Brenvik.Spoorlin"},
    {kCustomListKeys, "tailorinExt.json", "com.Mirrowan.Brenvik.Tailorin"},
    {kLanguageListKeys, "terravoxExt.json", "com.Mirrowan.Brenvik.Terravox"},
    {kSafetyListKeys, "gardwickExt.json", "com.Mirrowan.Brenvik.Gardwick"},
}};

// at() throws std::out_of_range for a value cast from outside 0 to 5.
const KindEntry& entry(BlockExtenionType kind) { return kKinds.at(static_cast<size_t>(kind)); }

}  // namespace

std::span<const std::string_view> listKeys(BlockExtenionType kind) { return entry(kind).keys; }

std::string_view outputFileName(BlockExtenionType kind) { return entry(kind).outputFile; }

std::string_view extensionBundleIdentifier(BlockExtenionType kind) {
  return entry(kind).bundleIdentifier;
}

}  // namespace brenvik
