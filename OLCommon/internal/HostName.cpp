/*
 * Checks length and empty labels first, then compares every byte with fixed ASCII ranges, so the
 * locale has no influence.
 */
#include "OLCommon/internal/HostName.h"

#include <algorithm>

namespace olcommon::internal {

bool isPlainHostName(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.') return false;
  if (host.find("..") != std::string_view::npos) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

}  // namespace olcommon::internal
