#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace brenvik {

// A list key names a list's switch in `UD`, its rule file in the rules directory (key + ".json")
// and, with ".json_count" appended, its stored rule count.
inline constexpr std::array<std::string_view, 8> kFeatureListKeys = {
    "block_ads",      "block_trackers", "block_annoyances", "block_comments",
    "block_social",   "block_adult",    "block_images",     "block_fonts",
};

inline constexpr std::array<std::string_view, 29> kLanguageListKeys = {
    "block_Arabic",     "block_Bulgarian", "block_Chinese",    "block_Czech",
    "block_Danish",     "block_Dutch",     "block_Estonian",   "block_Finnish",
    "block_French",     "block_German",    "block_Greek",      "block_Hebrew",
    "block_Hungarian",  "block_Icelandic", "block_Indonesian", "block_Italian",
    "block_Japanese",   "block_Korea",     "block_Latvian",    "block_Lithuanian",
    "block_Norwegian",  "block_Persian",   "block_Polish",     "block_Romanian",
    "block_Russian",    "block_Spanish",   "block_Swedish",    "block_Turkish",
    "block_Vietnamese",
};

inline constexpr std::array<std::string_view, 2> kCustomListKeys = {"block_whiteList",
                                                                    "block_blackList"};
// The user's own lists: domains always allowed, domains always blocked.
inline constexpr std::string_view kAllowListKey = kCustomListKeys[0];
inline constexpr std::string_view kBlockListKey = kCustomListKeys[1];

inline constexpr std::array<std::string_view, 3> kSafetyListKeys = {
    "block_malware", "block_antiBlocker", "block_mining"};

namespace internal {
constexpr std::array<std::string_view, 42> concatenateListGroups() {
  std::array<std::string_view, 42> all{};
  auto out = std::copy(kFeatureListKeys.begin(), kFeatureListKeys.end(), all.begin());
  out = std::copy(kLanguageListKeys.begin(), kLanguageListKeys.end(), out);
  out = std::copy(kCustomListKeys.begin(), kCustomListKeys.end(), out);
  std::copy(kSafetyListKeys.begin(), kSafetyListKeys.end(), out);
  return all;
}
}  // namespace internal

// Feature, language, custom and safety groups, in that order.
inline constexpr std::array<std::string_view, 42> kAllListKeys = internal::concatenateListGroups();

// "block_ads" -> "block_ads.json".
std::string listFileName(std::string_view key);
// "block_ads.json" -> "block_ads.json_count".
std::string ruleCountKey(std::string_view fileName);

}  // namespace brenvik
