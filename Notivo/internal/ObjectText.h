#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace notivo::internal {

// The text "%@" makes of a value: a text as it is, an integer in decimal, a floating-point number
// with up to 16 significant digits and no trailing zeros ("1700000000.25", "1700000000"), anything
// else as one line of JSON.
std::string objectText(const nlohmann::json& value);

}  // namespace notivo::internal
