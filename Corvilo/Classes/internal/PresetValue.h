#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Remote presets read leniently, as their makers write them: a number may come as text and a
// switch as a number.
namespace corvilo::internal {

// A text as it is, a number as its decimal text, a Boolean as "true" or "false"; otherwise empty.
std::string stringValue(const nlohmann::json& value);

// An integer; a fraction truncated towards zero, clamped to the integer range; a Boolean as 1 or 0;
// a text by its leading decimal number ("12", "-3.5 days"); otherwise 0.
std::int64_t integerValue(const nlohmann::json& value);

// A Boolean; a number other than 0; a text "true", "yes", "t", "y" or "1" in any case; otherwise
// false.
bool boolValue(const nlohmann::json& value);

}  // namespace corvilo::internal
