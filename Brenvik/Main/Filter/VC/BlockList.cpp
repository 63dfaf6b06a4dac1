/*
 * Ties each of the user's two domain lists to one constant set of traits. Reading the stored
 * domains and naming the rule file both go through that lookup, so a caller only has to say which
 * list it means.
 */
#include "Brenvik/Main/Filter/VC/BlockList.h"

#include <optional>

#include "Brenvik/Util/ListKeys.h"
#include "Brenvik/Util/UD.h"

namespace brenvik {
namespace {

constexpr BlockListTraits kAllowList = {
    kAllowListKey,
    kWhiteListDataKey,
    "ignore-previous-rules",
    "允许名单",
    "Filter_Allow_List",
    "在这里输入的域名，将允许Safari进行访问",
    "确定要将该域名从白名单中删除吗？",
};

constexpr BlockListTraits kBlockList = {
    kBlockListKey,
    kBlackListDataKey,
    "block",
    "阻止名单",
    "Filter_Block_List",
    "在这里输入的域名，将不允许Safari进行访问",
    "确定要将该域名从黑名单中删除吗？",
};

}  // namespace

// The reference stays valid for the whole run, since both sets are static constants.
const BlockListTraits& traitsOf(BlockList list) { return list == BlockList::whitelist ? kAllowList : kBlockList; }

std::vector<std::string> storedDomains(BlockList list) {
  std::optional<BVListData> stored = UD::listData(traitsOf(list).dataKey);
  return stored ? stored->data() : std::vector<std::string>();
}

std::string ruleFileName(BlockList list) { return listFileName(traitsOf(list).switchKey); }

}  // namespace brenvik
