#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace olanalytics {

// One list of names as the server serves it, and the test whether a name is on it.
//
// A black list is the names joined by U+0102 ("Ă"), compared exactly. A white list is Base64 of
// 4-byte groups, each the first four bytes of a name's MD5 read most significant first as a signed
// 32-bit number (MD5ToIntWithString); a trailing group shorter than 4 bytes is ignored, and a name
// whose number is 0 is never a member. Characters outside the Base64 alphabet are skipped.
//
// Not synchronised: its owner serialises changes and queries.
class OLComBlackAndWhiteFilter {
 public:
  enum Algorithm : std::uint64_t { kWhiteList = 0, kBlackList = 1 };

  // The list in `serialize` (none for an empty text). An algorithm other than the two makes every
  // operation do nothing.
  OLComBlackAndWhiteFilter(std::string_view serialize, std::uint64_t filterAlgorithmic);
  static std::unique_ptr<OLComBlackAndWhiteFilter> createFilterWithSerialize(std::string_view serialize);
  static std::unique_ptr<OLComBlackAndWhiteFilter> createWhiteFilterWithSerialize(std::string_view serialize);
  static std::unique_ptr<OLComBlackAndWhiteFilter> createBlackFilterWithSerialize(std::string_view serialize);

  // Replaces the members with those of originSerialize.
  void processSerialize();
  // Adds a non-empty name.
  void addFilterValue(std::string_view name);
  // Whether a non-empty name is a member.
  bool isFilterValue(std::string_view name) const;
  // The list as served: a black list's names joined by U+0102, a white list's numbers in Base64
  // (nothing when it has none). In the set's order.
  std::optional<std::string> toString() const;

  const std::optional<std::string>& originSerialize() const { return originSerialize_; }
  std::uint64_t filterAlgorithmic() const { return filterAlgorithmic_; }
  std::size_t memberCount() const { return filterAlgorithmic_ == kWhiteList ? numbers_.size() : names_.size(); }

  static bool checkValidString(std::string_view text) { return !text.empty(); }
  // The 16 digest bytes.
  static std::array<std::uint8_t, 16> md5DataWithData(std::string_view bytes);
  static std::array<std::uint8_t, 16> md5BytesWithString(std::string_view text) { return md5DataWithData(text); }
  static std::int32_t MD5ToIntWithString(std::string_view name);
  static std::optional<std::string> decodeBase64(std::string_view text);
  static std::string encodeBase64(std::string_view bytes);

 private:
  void doProcessSerializeForWhiteFilter();
  void doProcessSerializeForBlackFilter();

  std::optional<std::string> originSerialize_;
  const std::uint64_t filterAlgorithmic_;
  std::unordered_set<std::int32_t> numbers_;  // a white list's members
  std::unordered_set<std::string> names_;     // a black list's members
};

}  // namespace olanalytics
