#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace olcommon {

using OLRemoteConfigDBData = std::vector<std::uint8_t>;
// Stored as a double: seconds since 1970.
using OLRemoteConfigDBDate = std::chrono::system_clock::time_point;

// A value bound to a statement's parameter or read from a column: NULL (std::monostate), a 64-bit
// integer, a double, UTF-8 text, a blob or a date. Values are always bound, never written into SQL.
using OLRemoteConfigDBValue =
    std::variant<std::monostate, std::int64_t, double, std::string, OLRemoteConfigDBData, OLRemoteConfigDBDate>;

// Positional arguments, bound to the statement's parameters in order.
using OLRemoteConfigDBArguments = std::vector<OLRemoteConfigDBValue>;
// Named arguments: the key "name" binds the parameter ":name".
using OLRemoteConfigDBNamedArguments = std::map<std::string, OLRemoteConfigDBValue>;
// One row: column name -> value.
using OLRemoteConfigDBRow = std::map<std::string, OLRemoteConfigDBValue>;

}  // namespace olcommon
