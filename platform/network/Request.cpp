/*
 * Scans the list in order, comparing names character by character without regard to case, and
 * returns a copy of the value it finds.
 */
#include "platform/network/Request.h"

#include <algorithm>
#include <cctype>

namespace network {

std::optional<std::string> headerValue(const Headers& headers, std::string_view name) {
  auto sameName = [name](const std::pair<std::string, std::string>& field) {
    return std::equal(field.first.begin(), field.first.end(), name.begin(), name.end(), [](char a, char b) {
      // tolower is undefined for a negative char, hence the casts.
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  auto found = std::find_if(headers.begin(), headers.end(), sameName);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

}  // namespace network
