#pragma once

#include <cstddef>

namespace ui::internal {

// How many haptic records of the current device the driver had seen at its last action; the
// screen text shows the ones after it.
size_t hapticsSeenByDriver();
void markDriverAction();

}  // namespace ui::internal
