/*
 * Derives the text by hashing the purpose together with the advertising identifier, so a change to
 * either gives another seed.
 */
#include "platform/device/Fingerprint.h"

#include <cstdint>
#include <cstdio>

#include "platform/device/Device.h"

namespace device {
namespace {

// 64-bit FNV-1a.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string deviceFingerprint(const Device& device, std::string_view purpose) {
  const std::string seed = std::string(purpose) + '\n' + device.currentDescription().advertisingIdentifier;
  const std::uint64_t high = fnv1a(seed);
  // Hashes the same seed again, but starting from `high`, so the second half is not just a repeat.
  const std::uint64_t low = fnv1a(seed, high);
  // 32 digits and the terminating null.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                static_cast<unsigned long long>(low));
  return text;
}

}  // namespace device
