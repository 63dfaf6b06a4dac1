#include "Brenvik/Main/Filter/VC/LinkHost.h"

#include <algorithm>

namespace brenvik {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string linkHostName(std::string_view link) {
  // A scheme ends before the first '/', '?' or '#' of the rest.
  const size_t scheme = link.find("://");
  if (scheme != std::string_view::npos && scheme < link.find_first_of("/?#")) link.remove_prefix(scheme + 3);
  link = link.substr(0, link.find_first_of("/?#"));
  link = link.substr(0, link.find(':'));
  std::string host(link);
  std::transform(host.begin(), host.end(), host.begin(), lowerAscii);
  return host;
}

}  // namespace brenvik
