#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Brenvik/Util/BVListData.h"

namespace mmkv {
class MMKV;
}

namespace brenvik {

// The application's settings store: every list switch (Bool under the list key), the rule count
// of every list file (Float under "<file>_count"), the user's two domain lists, "previousVersion"
// and "hasTurnOnRecommendPushed". Only static members; readers treat an absent store as "all
// values at their default" and writers skip their write.
class UD {
 public:
  UD() = delete;

  // The key-value store "Brenvik" under the library path, created on first use on the current
  // device; nullptr when it cannot be created.
  static std::shared_ptr<mmkv::MMKV> store();

  static std::optional<BVListData> whiteList();
  static std::optional<BVListData> blackList();
  // The BVListData stored under `key`; nothing when the store is absent, the key is missing or
  // the stored object is of another class.
  static std::optional<BVListData> listData(const std::string& key);

  // How many lists of each group are on.
  static int enabledFilterCount();
  static int enabledLanguageCount();
  static int customListState();
  static int enabledSafetyCount();

  // The stored rule counts of every list that is on, each truncated toward zero.
  static long long totalRuleCount();
};

inline constexpr const char* kWhiteListDataKey = "whiteListData";
inline constexpr const char* kBlackListDataKey = "blacklistData";
inline constexpr const char* kPreviousVersionKey = "previousVersion";
inline constexpr const char* kHasTurnOnRecommendPushedKey = "hasTurnOnRecommendPushed";

}  // namespace brenvik
