// OLPNetworkLogic::getCheckNumBy: the digest of a request's values.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/internal/ObjectText.h"

namespace notivo {
namespace {

// One character of a key for ordering: ASCII letters folded to lower case, full-width ASCII forms
// (U+FF01 to U+FF5E) taken as their ASCII characters.
std::vector<std::uint32_t> orderingCharacters(const std::string& key) {
  std::vector<std::uint32_t> characters;
  for (std::size_t i = 0; i < key.size();) {
    const auto byte = static_cast<unsigned char>(key[i]);
    std::uint32_t character = byte;
    std::size_t length = 1;
    if (byte == 0xEF && i + 2 < key.size()) {
      const std::uint32_t decoded = ((byte & 0x0Fu) << 12) | ((static_cast<unsigned char>(key[i + 1]) & 0x3Fu) << 6) |
                                    (static_cast<unsigned char>(key[i + 2]) & 0x3Fu);
      if (decoded >= 0xFF01 && decoded <= 0xFF5E) {
        character = decoded - 0xFF01 + 0x21;
        length = 3;
      }
    }
    if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    characters.push_back(character);
    i += length;
  }
  return characters;
}

bool isDigit(std::uint32_t character) { return character >= '0' && character <= '9'; }

// Case- and width-insensitive, digit runs by their value; ties broken by the bytes.
bool keyOrder(const std::string& left, const std::string& right) {
  const std::vector<std::uint32_t> a = orderingCharacters(left), b = orderingCharacters(right);
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && isDigit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && isDigit(b[jEnd])) ++jEnd;
      // Without leading zeros, a longer run is the larger number.
      while (i + 1 < iEnd && a[i] == '0') ++i;
      while (j + 1 < jEnd && b[j] == '0') ++j;
      if (iEnd - i != jEnd - j) return iEnd - i < jEnd - j;
      for (; i < iEnd; ++i, ++j) {
        if (a[i] != b[j]) return a[i] < b[j];
      }
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return left < right;
}

std::string joinedValues(const nlohmann::json& dictionary) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dictionary.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end(), keyOrder);
  std::string joined;
  for (const std::string& key : keys) joined += internal::objectText(dictionary[key]);
  return joined;
}

}  // namespace

std::optional<std::string> OLPNetworkLogic::getCheckNumBy(const nlohmann::json& dictionary) {
  if (!dictionary.is_object()) return std::nullopt;
  nlohmann::json values = dictionary;
  if (auto header = values.find("header"); header != values.end() && header->is_object()) {
    const std::optional<std::string> digest = OLPADTool::md5String(joinedValues(*header));
    *header = digest ? nlohmann::json(*digest) : nlohmann::json();
  }
  return OLPADTool::md5String(joinedValues(values));
}

}  // namespace notivo
