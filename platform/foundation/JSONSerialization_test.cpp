/*
 * Checks the JSON writer and reader through tables of cases, then checks them against each other.
 * Each table row either names the exact result or expects an error, and for errors the domain and
 * code are compared but not the description. The last two tests cover what the tables cannot:
 * written text reads back to an equal value, and the writer stops at the same depth as the reader.
 */
#include "platform/foundation/JSONSerialization.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace foundation {
namespace {

using nlohmann::json;
using Writing = JSONWritingOptions;
using Reading = JSONReadingOptions;

struct WriteCase {
  const char* name;
  json object;
  Writing options;
  std::optional<std::string> expected;  // nothing: an error
};

TEST(JSONSerializationTest, Writes) {
  // The invalid strings fail for different reasons: in "\xc3\x28" the second byte does not
  // continue the first, "\xed\xa0\x80" encodes a surrogate, and "\xc0\xaf" is '/' in two bytes
  // instead of one. One of them is a key, since keys pass through the same check as values.
  const WriteCase cases[] = {
      {"compact array", json::parse(R"([1,"a/b",true,null])"), Writing::none, R"([1,"a\/b",true,null])"},
      {"keys sorted", json::parse(R"({"b":1,"a":[]})"), Writing::none, R"({"a":[],"b":1})"},
      {"sorted keys option", json::parse(R"({"b":1,"a":{}})"), Writing::sortedKeys, R"({"a":{},"b":1})"},
      {"pretty", json::parse(R"({"a":[1,2],"b":{}})"), Writing::prettyPrinted,
       "{\n  \"a\" : [\n    1,\n    2\n  ],\n  \"b\" : {}\n}"},
      {"numbers", json::array({2.0, 1.5, -7, 18446744073709551615ull, 0.1}), Writing::none,
       "[2,1.5,-7,18446744073709551615,0.1]"},
      {"escapes", json::array({"q\"b\\n\n\t\x01", "中文"}), Writing::none,
       R"(["q\"b\\n\n\t\u0001","中文"])"},
      {"string fragment refused", "text", Writing::none, std::nullopt},
      {"number fragment refused", 7, Writing::prettyPrinted | Writing::sortedKeys, std::nullopt},
      {"string fragment allowed", "text", Writing::fragmentsAllowed, R"("text")"},
      {"null fragment allowed", nullptr, Writing::fragmentsAllowed, "null"},
      {"empty array", json::array(), Writing::fragmentsAllowed, "[]"},
      {"not a number", json::array({std::nan("")}), Writing::none, std::nullopt},
      {"infinity", json::array({std::numeric_limits<double>::infinity()}), Writing::none, std::nullopt},
      {"binary", json::array({json::binary({1, 2})}), Writing::none, std::nullopt},
      {"invalid UTF-8 value", json::array({"bad \xc3\x28"}), Writing::none, std::nullopt},
      {"invalid UTF-8 key", json::object({{"\xed\xa0\x80", 1}}), Writing::none, std::nullopt},
      {"overlong UTF-8", json::array({"\xc0\xaf"}), Writing::none, std::nullopt},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> written = JSONSerialization::dataWithJSONObject(c.object, c.options);
    // An empty `expected` means that the write must fail; reading the error of a successful result
    // is avoided by the ASSERT before it.
    if (c.expected) {
      ASSERT_TRUE(written.ok()) << written.error().localizedDescription;
      EXPECT_EQ(written.value(), *c.expected);
    } else {
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error().domain, kCocoaErrorDomain);
      EXPECT_EQ(written.error().code, kJSONWriteInvalidError);
    }
  }
}

struct ReadCase {
  const char* name;
  std::string text;
  Reading options;
  // Being optional, it can tell an expected JSON null from an expected error.
  std::optional<json> expected;  // nothing: an error
};

TEST(JSONSerializationTest, Reads) {
  // The nesting rows sit on both sides of the limit: 512 brackets are read, 513 are refused. The
  // million opening brackets have no closing ones, yet the depth count refuses them before the
  // parser sees them. "[1e999]" is correct JSON syntax whose number overflows a double, so it
  // takes a different path to the same error code.
  const ReadCase cases[] = {
      {"array", "[1, 2]", Reading::none, json::array({1, 2})},
      {"object with mutable options", R"({"a":{"b":[]}})", Reading::mutableContainers | Reading::mutableLeaves,
       json::parse(R"({"a":{"b":[]}})")},
      {"escaped slash", R"(["a\/b"])", Reading::none, json::array({"a/b"})},
      {"byte order mark", "\xef\xbb\xbf[1]", Reading::none, json::array({1})},
      {"string fragment refused", R"("x")", Reading::none, std::nullopt},
      {"fragment refused with mutable containers", "3", Reading::mutableContainers, std::nullopt},
      {"string fragment allowed", R"("x")", Reading::fragmentsAllowed, "x"},
      {"number fragment allowed", "3", Reading::fragmentsAllowed, 3},
      {"empty", "", Reading::fragmentsAllowed, std::nullopt},
      {"truncated", R"({"a":)", Reading::none, std::nullopt},
      {"trailing text", "[] x", Reading::none, std::nullopt},
      {"invalid UTF-8", "[\"\xc3\x28\"]", Reading::none, std::nullopt},
      {"lone surrogate escape", R"(["\ud800"])", Reading::none, std::nullopt},
      {"number too large", "[1e999]", Reading::none, std::nullopt},
      {"deepest nesting allowed", std::string(512, '[') + std::string(512, ']'), Reading::none,
       json::parse(std::string(512, '[') + std::string(512, ']'))},
      {"nesting too deep", std::string(513, '[') + std::string(513, ']'), Reading::none, std::nullopt},
      {"hostile nesting", std::string(1'000'000, '['), Reading::none, std::nullopt},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<json> read = JSONSerialization::JSONObjectWithData(c.text, c.options);
    if (c.expected) {
      ASSERT_TRUE(read.ok()) << read.error().localizedDescription;
      EXPECT_EQ(read.value(), *c.expected);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().domain, kCocoaErrorDomain);
      EXPECT_EQ(read.error().code, kJSONReadCorruptError);
    }
  }
}

TEST(JSONSerializationTest, WrittenTextReadsBackToTheSameValue) {
  // The rules hold what escaping could damage: slashes, a backslash, quotes inside a string and
  // Chinese text.
  json rules = json::parse(R"([
    {"action": {"type": "block"}, "trigger": {"url-filter": "^https?://ads\\.example/.*", "if-domain": ["*中文.cn"]}},
    {"action": {"type": "css-display-none", "selector": "div[id=\"x\"]"}, "trigger": {"url-filter": ".*"}}
  ])");
  // The options change only the layout here, so all three texts must give the same value. The
  // writer's "\/" comes back as '/', and the line breaks and indents of the pretty form are
  // skipped.
  for (Writing options : {Writing::none, Writing::prettyPrinted, Writing::fragmentsAllowed}) {
    Result<std::string> written = JSONSerialization::dataWithJSONObject(rules, options);
    ASSERT_TRUE(written.ok());
    Result<json> read = JSONSerialization::JSONObjectWithData(written.value());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), rules);
  }
}

TEST(JSONSerializationTest, WritingRefusesNestingItCouldNotReadBack) {
  json deep = json::array();
  // The empty array is already one level and the loop adds 511, which makes exactly 512.
  // json::array({deep}) is used because it always wraps its element in a new array, where plain
  // braces can end up copying it.
  for (int i = 1; i < JSONSerialization::kMaxJSONDepth; ++i) deep = json::array({deep});
  EXPECT_TRUE(JSONSerialization::dataWithJSONObject(deep).ok());
  // One more array makes 513 levels, which the writer must refuse just as the reader does.
  EXPECT_FALSE(JSONSerialization::dataWithJSONObject(json::array({deep})).ok());
}

}  // namespace
}  // namespace foundation
