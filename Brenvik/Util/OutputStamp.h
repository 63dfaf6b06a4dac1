#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Brenvik/Util/BlockExtenionType.h"

namespace brenvik {

// Beside each kind's output file lies a small stamp naming the switched-on lists it was merged
// from (".<output file>.stamp"). A kill between storing a switch and writing the output leaves
// the two apart; the launch finds that and rebuilds.

// The kind's lists whose switches are on now, in merge order, ending with the user's allow list
// (whatever the kind) when it is on.
std::vector<std::string_view> enabledListKeys(BlockExtenionType kind);

// Records that the kind's output in `directory` was just merged from `keys`. False when the stamp
// could not be written; the next launch then rebuilds the kind once more.
bool writeOutputStamp(const std::filesystem::path& directory, BlockExtenionType kind,
                      const std::vector<std::string_view>& keys);

// Whether the kind's output was merged from other switches than those stored now: its stamp
// differs, or it has none. With neither output nor stamp, nothing was merged yet, which agrees
// with every switch of the kind off.
bool outputIsStale(const std::filesystem::path& directory, BlockExtenionType kind);

}  // namespace brenvik
