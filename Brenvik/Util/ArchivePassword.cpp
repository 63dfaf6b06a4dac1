/*
 * Joins a four-character head to a four-byte tail that is kept XORed with kMask; a second XOR
 * restores each byte, so every call returns the same eight characters.
 */
#include "Brenvik/Util/ArchivePassword.h"

#include <array>

namespace brenvik {

std::string ruleArchivePassword() {
  static constexpr std::array<char, 4> kHead = {'T', 'q', '4', '#'};
  static constexpr unsigned char kMask = 0x5A;
  static constexpr std::array<unsigned char, 4> kMaskedTail = {'w' ^ kMask, 'Z' ^ kMask,
                                                               '9' ^ kMask, 'k' ^ kMask};
  std::string password(kHead.begin(), kHead.end());
  for (unsigned char c : kMaskedTail) password.push_back(static_cast<char>(c ^ kMask));
  return password;
}

}  // namespace brenvik
