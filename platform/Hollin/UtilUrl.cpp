/*
 * Decides whether typed text is an acceptable link, using string views only and without resolving
 * or opening anything. isUrlValid drops an optional scheme, cuts the rest at the first '/', '?' or
 * '#', splits a port from the host and hands each part to its own check. The IPv4 and domain
 * checks share allLabels, which walks the dot-separated pieces and stops at the first bad one.
 */
#include <cctype>

#include "platform/Hollin/Util.h"

namespace hollin::Util {
namespace {

constexpr size_t kMaxLinkLength = 2048;
// DNS allows 253 characters for a whole name in text form and 63 for one label.
constexpr size_t kMaxHostLength = 253;
constexpr size_t kMaxLabelLength = 63;

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// `prefix` must be lower case, as only the text is folded. The cast is needed because std::tolower
// is undefined for negative values other than EOF.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string_view withoutScheme(std::string_view text) {
  for (std::string_view scheme : {"http://", "https://"}) {
    // At most one scheme is removed; a second one stays in the text and fails the port check at
    // its colon.
    if (startsWithNoCase(text, scheme)) return text.substr(scheme.size());
  }
  return text;
}

// Splits `text` at '.', calling `visit` for each label until it answers false.
template <typename Visit>
bool allLabels(std::string_view text, Visit visit) {
  while (true) {
    // Empty pieces are visited too, so "a..b" or a trailing dot as in "a.com." reaches `visit` as
    // an empty label and is refused by both callers.
    size_t dot = text.find('.');
    if (!visit(text.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

bool isIPv4(std::string_view host) {
  int count = 0;
  bool valid = allLabels(host, [&](std::string_view part) {
    ++count;
    // Three digits at most keep the value at 999 or below, so it can't overflow before the range
    // check.
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (!isAsciiDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    return value <= 255;
  });
  return valid && count == 4;
}

bool isHostLabel(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelLength) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '-') return false;
  }
  return true;
}

// The last label names a top-level domain: letters only, or an encoded international name.
bool isTopLevelLabel(std::string_view label) {
  // An encoded name may hold digits and hyphens, so only something after the four-character prefix
  // is required; isHostLabel has already checked its characters.
  if (startsWithNoCase(label, "xn--")) return label.size() > 4;
  if (label.size() < 2) return false;
  for (char c : label) {
    if (!isAsciiAlpha(c)) return false;
  }
  return true;
}

bool isDomainName(std::string_view host) {
  if (host.size() > kMaxHostLength) return false;
  int count = 0;
  std::string_view last;
  bool valid = allLabels(host, [&](std::string_view label) {
    ++count;
    last = label;
    return isHostLabel(label);
  });
  return valid && count >= 2 && isTopLevelLabel(last);
}

bool isPort(std::string_view port) {
  // Five digits give at most 99999, which fits an int.
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  for (char c : port) {
    if (!isAsciiDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// Path, query and fragment: any visible ASCII character.
bool isLinkTail(std::string_view tail) {
  for (char c : tail) {
    // Bytes outside ASCII fail either way: they are negative where char is signed and above '~'
    // where it is not.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

bool isUrlValid(std::string_view text) {
  if (text.empty() || text.size() > kMaxLinkLength) return false;
  std::string_view rest = withoutScheme(text);
  size_t tailStart = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, tailStart);
  std::string_view tail = tailStart == std::string_view::npos ? std::string_view() : rest.substr(tailStart);
  std::string_view host = authority;
  size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    // A colon demands a port, so "example.com:" is refused, and so is a second colon, which isn't
    // a digit.
    if (!isPort(authority.substr(colon + 1))) return false;
    host = authority.substr(0, colon);
  }
  return (isIPv4(host) || isDomainName(host)) && isLinkTail(tail);
}

}  // namespace hollin::Util
