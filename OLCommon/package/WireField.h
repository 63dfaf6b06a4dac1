#pragma once

#include <utility>

namespace olcommon {

// One field of a wire struct: a value and whether it is set. Setting marks it; unsetting clears
// the value back to its default as well as the mark.
template <typename T>
class WireField {
 public:
  const T& value() const { return value_; }
  bool isSet() const { return isSet_; }

  void set(T value) {
    value_ = std::move(value);
    isSet_ = true;
  }

  void unset() {
    value_ = T{};
    isSet_ = false;
  }

  friend bool operator==(const WireField&, const WireField&) = default;

 private:
  T value_{};
  bool isSet_ = false;
};

}  // namespace olcommon
