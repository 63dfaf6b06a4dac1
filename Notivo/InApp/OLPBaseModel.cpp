/*
 * Reads loosely typed JSON without throwing on a wrong type: entry fetches a value by its key, and
 * integerValue and stringValue convert whatever value they are given.
 */
#include "Notivo/InApp/OLPBaseModel.h"

#include <cstdlib>

namespace notivo {

void OLPBaseModel::initWithDict(const nlohmann::json&) {}

nlohmann::json OLPBaseModel::entry(const nlohmann::json& dict, const char* key) {
  if (!dict.is_object()) return nullptr;
  auto found = dict.find(key);
  return found == dict.end() ? nlohmann::json() : *found;
}

std::int64_t OLPBaseModel::integerValue(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Out of range (or not a number) reads as 0 rather than as undefined behaviour.
    if (!(number > -9.2e18 && number < 9.2e18)) return 0;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // strtoll stops at the first character it cannot use, so "12abc" gives 12 and "3.9" gives 3; a
  // number beyond 64 bits ends at the nearest limit.
  if (value.is_string()) return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
  return 0;
}

std::string OLPBaseModel::stringValue(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace notivo
