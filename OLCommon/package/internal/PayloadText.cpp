/*
 * Parses numbers leniently from the start of a text, splits text at a separator and makes MD5 hex
 * strings. The two number readers share the skipping of leading blanks, ignore whatever follows
 * the number and give 0 when none is found.
 */
#include "OLCommon/package/internal/PayloadText.h"

#include <charconv>
#include <limits>

#include "OLCommon/OLUtils.h"

namespace olcommon::internal {
namespace {

// A text of blanks alone becomes empty, which the number readers turn into 0.
std::string_view withoutLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

std::string md5Hex(std::string_view bytes) { return OLUtils::bytesToHexString(OLUtils::md5DataWithData(bytes)); }

// " -12abc" gives -12. The sign is taken off first and the digits are read as unsigned, so a
// second sign, as in "--5", is no digit and gives 0.
std::int64_t integerValue(std::string_view text) {
  text = withoutLeadingBlanks(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (end == text.data()) return 0;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The smallest value also takes this branch: its magnitude is one above kMax, and min() is
  // exactly right for it.
  if (error == std::errc::result_out_of_range || magnitude > kMax) {
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return negative ? -value : value;
}

double doubleValue(std::string_view text) {
  text = withoutLeadingBlanks(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
std::vector<std::string> components(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

}  // namespace olcommon::internal
