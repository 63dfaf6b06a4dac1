/*
 * Judges texts byte by byte against the characters a URL may hold, and escapes the bytes that
 * would not stand for themselves. isServiceAddress accepts one of two schemes and leaves the rest
 * to the host and port check. What percentEncoded returns for a non-empty text passes isURLText,
 * since it holds only unreserved characters and complete escapes.
 */
#include "platform/foundation/URLText.h"

#include <cctype>

namespace foundation {
namespace {

constexpr std::string_view kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
constexpr std::string_view kReserved = ":/?#[]@!$&'()*+,;=";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The cast matters because isalnum is undefined for negative values, which a signed char from
// non-ASCII text has.
bool isHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

bool isHostAndPort(std::string_view text) {
  size_t colon = text.find(':');
  // Without a colon the length is npos, so the host is the full text.
  std::string_view host = text.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    if (!isHostCharacter(c)) return false;
  }
  if (colon == std::string_view::npos) return true;
  std::string_view port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!isDigit(c)) return false;
  }
  return true;
}

}  // namespace

bool isURLText(std::string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: in "%E4%B" the second '%' is at 3, and 3 + 2 reaches
      // the size 5.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
      i += 2;
    } else if (kUnreserved.find(c) == std::string_view::npos && kReserved.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool isServiceAddress(std::string_view text) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (text.substr(0, scheme.size()) == scheme) return isHostAndPort(text.substr(scheme.size()));
  }
  return false;
}

std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    if (kUnreserved.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      // The unsigned byte keeps the index in 0 to 15: 0xE4 gives 'E' and '4'.
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

}  // namespace foundation
