/*
 * Checks the context from both sides: the extension completes a request and the host ends it. The
 * tests cover a repeated completion, one that comes too late and one without a handler, looking at
 * both the expired flag and the items returned.
 */
#include "platform/extension/NSExtensionContext.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace extension {
namespace {

NSExtensionItem itemWith(const nlohmann::json& userInfo) {
  NSExtensionItem item;
  item.setUserInfo(userInfo);
  return item;
}

TEST(NSExtensionContextTest, FirstCompletionIsReturnedAndLaterOnesExpire) {
  NSExtensionContext context({itemWith({{"in", 1}})});
  ASSERT_EQ(context.inputItems().size(), 1u);

  std::vector<bool> expired;
  context.completeRequest({itemWith({{"first", 1}})}, [&](bool e) { expired.push_back(e); });
  context.completeRequest({itemWith({{"second", 2}})}, [&](bool e) { expired.push_back(e); });

  // The handlers have already run here, because completeRequest calls them before it returns.
  EXPECT_EQ(expired, (std::vector<bool>{false, true}));
  std::optional<std::vector<NSExtensionItem>> items = context.end();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  // The second completion must not have replaced the first one's items.
  EXPECT_EQ(*items->front().userInfo(), (nlohmann::json{{"first", 1}}));
}

TEST(NSExtensionContextTest, RequestEndedWithoutCompletionReturnsNothingAndExpiresLateCompletion) {
  NSExtensionContext context;
  EXPECT_FALSE(context.end());

  std::optional<bool> expired;
  context.completeRequest({NSExtensionItem()}, [&](bool e) { expired = e; });
  EXPECT_EQ(expired, true);
  // The late items were dropped rather than stored, so ending again still returns nothing.
  EXPECT_FALSE(context.end());
}

TEST(NSExtensionContextTest, CompletionWithoutHandler) {
  NSExtensionContext context;
  context.completeRequest({NSExtensionItem(), NSExtensionItem()});
  std::optional<std::vector<NSExtensionItem>> items = context.end();
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), 2u);
}

}  // namespace
}  // namespace extension
