#pragma once

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace olanalytics {

// A double as the platform's JSON writes it: whole values without a fraction ("1700000000000",
// not "1700000000000.0").
inline nlohmann::json jsonNumber(double value) {
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
    return static_cast<std::int64_t>(value);
  }
  return value;
}

}  // namespace olanalytics
