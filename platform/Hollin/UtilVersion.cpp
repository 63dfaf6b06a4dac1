#include "platform/Hollin/Util.h"

namespace hollin::Util {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The leading decimal digits of a piece without leading zeros; empty stands for 0.
std::string_view pieceNumber(std::string_view piece) {
  size_t digits = 0;
  while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') ++digits;
  std::string_view number = piece.substr(0, digits);
  while (!number.empty() && number.front() == '0') number.remove_prefix(1);
  return number;
}

// Compares numbers of any length written as digits without leading zeros.
int compareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Takes the next dot-separated piece off `version`; an exhausted version yields empty pieces.
std::string_view nextPiece(std::string_view& version) {
  size_t dot = version.find('.');
  std::string_view piece = version.substr(0, dot);
  version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
  return piece;
}

}  // namespace

bool compareVersions(std::string_view appStoreV, std::string_view currentV) {
  appStoreV = trimmed(appStoreV);
  currentV = trimmed(currentV);
  if (appStoreV.empty()) return false;
  if (currentV == "0.0") return true;
  while (!appStoreV.empty() || !currentV.empty()) {
    int order = compareNumbers(pieceNumber(nextPiece(appStoreV)), pieceNumber(nextPiece(currentV)));
    if (order != 0) return order > 0;
  }
  return false;
}

}  // namespace hollin::Util
