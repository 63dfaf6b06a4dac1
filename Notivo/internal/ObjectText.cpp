/*
 * Gives a JSON value its plain text, from which PushCaches.cpp makes its click keys.
 */
#include "Notivo/internal/ObjectText.h"

#include <charconv>

namespace notivo::internal {

std::string objectText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) {
    char buffer[32];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value.get<double>(), std::chars_format::general, 16);
    if (error == std::errc()) return std::string(buffer, end);
  }
  // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace notivo::internal
