/*
 * Turns a served list text into a set of members and answers whether a name is among them. The
 * algorithm fixed at construction picks which of two sets is used: hashed numbers for a white
 * list, plain names for a black list. The constructor parses the text at once, later additions go
 * into the same set, and toString writes that set back in the served format.
 */
#include "OLAnalytics/OLComFilter/OLComBlackAndWhiteFilter.h"

#include "OLCommon/OLUtils.h"

namespace olanalytics {
namespace {

// The separator takes two bytes in UTF-8, so parsing must step over its full size and not over one
// character.
constexpr std::string_view kSeparator = "\xC4\x82";  // U+0102

std::int32_t bigEndian(const unsigned char* bytes) {
  // The bytes 00 00 01 02 give 258, and FF FF FF FE give -2. Widening to unsigned first keeps a
  // high first byte from being shifted into the sign of an int.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                                   static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]));
}

}  // namespace

OLComBlackAndWhiteFilter::OLComBlackAndWhiteFilter(std::string_view serialize, std::uint64_t filterAlgorithmic)
    : filterAlgorithmic_(filterAlgorithmic) {
  // An empty text leaves originSerialize_ without a value and both sets empty; names can still be
  // added later.
  if (!checkValidString(serialize)) return;
  originSerialize_ = std::string(serialize);
  processSerialize();
}

std::unique_ptr<OLComBlackAndWhiteFilter> OLComBlackAndWhiteFilter::createFilterWithSerialize(std::string_view serialize) {
  return createWhiteFilterWithSerialize(serialize);
}

std::unique_ptr<OLComBlackAndWhiteFilter> OLComBlackAndWhiteFilter::createWhiteFilterWithSerialize(
    std::string_view serialize) {
  return std::make_unique<OLComBlackAndWhiteFilter>(serialize, kWhiteList);
}

std::unique_ptr<OLComBlackAndWhiteFilter> OLComBlackAndWhiteFilter::createBlackFilterWithSerialize(
    std::string_view serialize) {
  return std::make_unique<OLComBlackAndWhiteFilter>(serialize, kBlackList);
}

void OLComBlackAndWhiteFilter::processSerialize() {
  if (filterAlgorithmic_ == kWhiteList) doProcessSerializeForWhiteFilter();
  if (filterAlgorithmic_ == kBlackList) doProcessSerializeForBlackFilter();
}

void OLComBlackAndWhiteFilter::doProcessSerializeForWhiteFilter() {
  numbers_.clear();
  const std::optional<std::string> bytes = decodeBase64(originSerialize_.value_or(""));
  // The set was cleared before decoding, so a text that cannot be decoded leaves an empty list and
  // not the former members.
  if (!bytes) return;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  // The bound is tested on the end of the group: with 10 bytes, groups start at 0 and 4, and the
  // one at 8 would end at 12, so it is dropped.
  for (std::size_t at = 0; at + 4 <= bytes->size(); at += 4) numbers_.insert(bigEndian(data + at));
}

void OLComBlackAndWhiteFilter::doProcessSerializeForBlackFilter() {
  names_.clear();
  if (!originSerialize_) return;
  const std::string_view text = *originSerialize_;
  std::size_t start = 0;
  // For "aĂb" the separator is found at byte 1, "a" is taken, and start moves to 3, where the tail
  // "b" begins.
  for (std::size_t at = text.find(kSeparator); at != std::string_view::npos; at = text.find(kSeparator, start)) {
    names_.emplace(text.substr(start, at - start));
    start = at + kSeparator.size();
  }
  // The text after the last separator is a name too; without any separator this is the whole text.
  names_.emplace(text.substr(start));
}

void OLComBlackAndWhiteFilter::addFilterValue(std::string_view name) {
  if (!checkValidString(name)) return;
  if (filterAlgorithmic_ == kWhiteList) {
    // Zero is kept out here because isFilterValue never matches it.
    if (const std::int32_t number = MD5ToIntWithString(name); number != 0) numbers_.insert(number);
  } else if (filterAlgorithmic_ == kBlackList) {
    names_.emplace(name);
  }
}

bool OLComBlackAndWhiteFilter::isFilterValue(std::string_view name) const {
  if (!checkValidString(name)) return false;
  if (filterAlgorithmic_ == kWhiteList) {
    const std::int32_t number = MD5ToIntWithString(name);
    return number != 0 && numbers_.contains(number);
  }
  return filterAlgorithmic_ == kBlackList && names_.contains(std::string(name));
}

std::optional<std::string> OLComBlackAndWhiteFilter::toString() const {
  if (filterAlgorithmic_ == kBlackList) {
    std::string joined;
    for (const std::string& name : names_) joined += (joined.empty() ? "" : std::string(kSeparator)) + name;
    // A black list without names gives an empty text, whereas a white list without numbers gives
    // no text at all.
    return joined;
  }
  if (filterAlgorithmic_ != kWhiteList || numbers_.empty()) return std::nullopt;
  std::string bytes;
  for (const std::int32_t number : numbers_) {
    const auto value = static_cast<std::uint32_t>(number);
    // Undoes bigEndian by writing the highest byte first, so 258 becomes 00 00 01 02 again.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift & 0xff));
  }
  return encodeBase64(bytes);
}

std::array<std::uint8_t, 16> OLComBlackAndWhiteFilter::md5DataWithData(std::string_view bytes) {
  return olcommon::OLUtils::md5BytesWithString(bytes);
}

std::int32_t OLComBlackAndWhiteFilter::MD5ToIntWithString(std::string_view name) {
  // Only the first four of the sixteen digest bytes count towards the number.
  const std::array<std::uint8_t, 16> digest = md5BytesWithString(name);
  return bigEndian(digest.data());
}

std::optional<std::string> OLComBlackAndWhiteFilter::decodeBase64(std::string_view text) {
  return olcommon::OLUtils::decodeBase64(text);
}

std::string OLComBlackAndWhiteFilter::encodeBase64(std::string_view bytes) { return olcommon::OLUtils::encodeBase64(bytes); }

}  // namespace olanalytics
