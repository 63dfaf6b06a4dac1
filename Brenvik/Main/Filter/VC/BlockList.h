#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// One of the user's own domain lists: the allow list or the block list.
enum class BlockList {
  whitelist = 0,
  blacklist = 1,
};

// What follows from the list: where it is stored, its rule file and the texts of its screens.
struct BlockListTraits {
  std::string_view switchKey;    // Bool in UD: the list is on
  const char* dataKey;           // its BVListData in UD
  const char* ruleActionType;    // of each domain's rule
  const char* title;             // localisation key of the screen and row title
  const char* rowIcon;           // image name
  const char* addHint;           // localisation key of the add sheet's hint, with the app's name
  const char* deletionQuestion;  // localisation key
};

const BlockListTraits& traitsOf(BlockList list);

// The list's domains as stored in UD, in order; none when nothing is stored.
std::vector<std::string> storedDomains(BlockList list);

// The list's rule file in the rules directory: "block_whiteList.json", "block_blackList.json".
std::string ruleFileName(BlockList list);

}  // namespace brenvik
