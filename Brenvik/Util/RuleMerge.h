#pragma once

#include <optional>
#include <string_view>

#include "Brenvik/Util/BlockExtenionType.h"

namespace brenvik {

// Why a rebuild wrote nothing. The kind's previous output file is then left as it was.
enum class RebuildError {
  noContainer,         // the app-group container is unavailable
  listUnreadable,      // an enabled list's file is missing or unreadable
  listInvalid,         // an enabled list's file is not a JSON array
  ignoreListUnusable,  // nothing was merged and "block_ignore.json" is missing or not an array
  writeFailed,         // the output file could not be written
};

std::string_view describe(RebuildError error);

// Merges the rule arrays of the kind's switched-on lists, in merge order, into the kind's output
// file in the rules directory, written atomically and on the disk before it replaces the previous
// one; when nothing is merged the rules of
// "block_ignore.json" stand in, so the output never is an empty rule list. While the user's allow
// list is on, its rules end every kind's output (in the custom kind after the block list). Rules
// pass through unchanged (whitespace between tokens dropped); nothing is de-duplicated or limited.
//
// Waits first for an archive install that is still writing the list files. Runs on the main
// thread. The outcome is also kept for the reload of the same kind that follows.
std::optional<RebuildError> rebuildBlockerRules(BlockExtenionType kind);

// The error of the kind's last rebuild on the current device, if it failed and no reload has
// taken it yet; taking it clears it.
std::optional<RebuildError> takeRebuildError(BlockExtenionType kind);

inline constexpr const char* kIgnoreListFileName = "block_ignore.json";

}  // namespace brenvik
