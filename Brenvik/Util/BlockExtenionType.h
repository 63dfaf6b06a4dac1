#pragma once

#include <array>
#include <span>
#include <string_view>

namespace brenvik {

// A content-blocker kind: which lists feed it, the rule file the merge writes for it, and the
// extension Safari reloads for it.
enum class BlockExtenionType {
  ads = 0,
  annoyances = 1,
  trackers = 2,
  custom = 3,
  region = 4,
  safety = 5,
};

inline constexpr std::array<BlockExtenionType, 6> kAllBlockerKinds = {
    BlockExtenionType::ads,    BlockExtenionType::annoyances, BlockExtenionType::trackers,
    BlockExtenionType::custom, BlockExtenionType::region,     BlockExtenionType::safety,
};

// The kind's list keys, in merge order.
std::span<const std::string_view> listKeys(BlockExtenionType kind);
// The rule file the merge writes in the rules directory, e.g. "quellaryExt.json".
std::string_view outputFileName(BlockExtenionType kind);
// The bundle identifier of the kind's content-blocker extension.
std::string_view extensionBundleIdentifier(BlockExtenionType kind);

}  // namespace brenvik
