#pragma once

namespace ui {

enum class UserInterfaceStyle { unspecified, light, dark };
enum class UserInterfaceIdiom { phone, pad };

struct TraitCollection {
  UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::light;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;

  // The traits of the current device: its appearance and idiom.
  static TraitCollection current();

  bool hasDifferentColorAppearance(const TraitCollection& other) const {
    return userInterfaceStyle != other.userInterfaceStyle;
  }
  bool operator==(const TraitCollection&) const = default;
};

}  // namespace ui
