#pragma once

namespace ui {

// The interface orientation, with the platform's raw values.
enum class InterfaceOrientation { unknown = 0, portrait = 1, portraitUpsideDown = 2, landscapeRight = 3, landscapeLeft = 4 };

// Masks of supported orientations: 1 << orientation.
inline constexpr unsigned kInterfaceOrientationMaskPortrait = 1u << 1;
inline constexpr unsigned kInterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4);

inline bool isLandscape(InterfaceOrientation orientation) {
  return orientation == InterfaceOrientation::landscapeLeft || orientation == InterfaceOrientation::landscapeRight;
}

}  // namespace ui
