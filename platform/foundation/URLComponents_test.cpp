/*
 * Feeds URL texts to the parser and compares scheme, host, path and query items with a table, then
 * checks that texts that are no URL give nothing.
 */
#include "platform/foundation/URLComponents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace foundation {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Item = URLComponents::QueryItem;

TEST(URLComponents, ReadsHostPathAndQueryItemsOfAnyScheme) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    const char* path;
    std::vector<Item> items;
  };
  // In the query "=v&k=&&k=2&e=a=b" the empty piece is dropped, the repeated k stays, and only the
  // first '=' of a piece splits it, so e has the value "a=b". An item without '=' has no value,
  // unlike "k=", whose value is empty.
  const Case cases[] = {
      {"https://a.olink.brenvik.test/open/page?_linkid_=L1&x=%E4%B8%AD#top",
       "https",
       "a.olink.brenvik.test",
       "/open/page",
       {{"_linkid_", "L1"}, {"x", "%E4%B8%AD"}}},
      {"brenvik://home?_sdk_=ostrel", "brenvik", "home", "/", {{"_sdk_", "ostrel"}}},
      {"brenvik://home/settings?a", "brenvik", "home", "/settings", {{"a", std::nullopt}}},
      {"brenvik://?_sdk_=ostrel", "brenvik", "", "/", {{"_sdk_", "ostrel"}}},
      {"https://h.test/a%20b?=v&k=&&k=2&e=a=b",
       "https",
       "h.test",
       "/a b",
       {{"", "v"}, {"k", ""}, {"k", "2"}, {"e", "a=b"}}},
      {"https://h.test/%zz?q=%zz", "https", "h.test", "/%zz", {{"q", "%zz"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<URLComponents> parsed = URLComponents::parse(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme, c.scheme);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->path, c.path);
    EXPECT_EQ(parsed->percentEncodedQueryItems, c.items);
  }
}

TEST(URLComponents, ATextThatIsNoURLGivesNothing) {
  for (const char* text : {"", "no scheme here", "/only/a/path?x=1", "https://bad host/"}) {
    EXPECT_FALSE(URLComponents::parse(text)) << text;
  }
  // The length 16 takes in the 15 characters of a valid URL and the NUL; without it the view would
  // end before the NUL and parse.
  EXPECT_FALSE(URLComponents::parse(std::string_view("https://h.test/\0x", 16)));
}

TEST(URLComponents, AURLWithoutAQueryHasNoItems) {
  const std::optional<URLComponents> parsed = URLComponents::parse("https://h.test/p");
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->percentEncodedQuery);
  EXPECT_THAT(parsed->percentEncodedQueryItems, IsEmpty());
}

}  // namespace
}  // namespace foundation
