/*
 * Checks the OLPUtils helpers against tables of inputs and expected results. The first test runs
 * one dictionary with values of many JSON kinds through all four readers, so each row shows how
 * they differ on the same key. The second covers parsing and building query strings, cuts at UTF-8
 * character borders, and the whole-text number checks. getNotificationState is not exercised here.
 */
#include "Notivo/OLPUtils.h"

#include <gtest/gtest.h>

namespace notivo {
namespace {

TEST(OLPUtilsTest, DictionaryReadersTolerateWhatComes) {
  const nlohmann::json d = {{"n", 12}, {"f", 2.7}, {"null", nullptr}, {"s", "x"}, {"digits", "42"}, {"mixed", "42ab"},
                            {"b", true}, {"dict", {{"k", 1}}}, {"arr", {1, 2}}};
  // One key with the answer expected from each reader; `dictionary` says whether a filled
  // dictionary comes back.
  struct Case {
    std::string key;
    std::string text;
    std::int64_t integer;
    bool dictionary;
    nlohmann::json number;
  };
  const std::vector<Case> cases = {
      {"n", "12", 12, false, 12},           {"f", "2.7", 2, false, 2.7},
      {"null", "", kNoInteger, false, -1},  {"s", "x", kNoInteger, false, -1},
      {"digits", "42", 42, false, -1},      {"mixed", "42ab", kNoInteger, false, -1},
      {"b", "1", 1, false, -1},             {"dict", "{\"k\":1}", kNoInteger, true, -1},
      {"arr", "[1,2]", kNoInteger, false, -1}, {"missing", "", kNoInteger, false, -1},
      {"", "", kNoInteger, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(OLPUtils::getStringFromDictionary(d, c.key), c.text);
    EXPECT_EQ(OLPUtils::getIntergerFromDictionary(d, c.key), c.integer);
    // The fallback is an empty dictionary, so emptiness tells the cases apart; this works because
    // the one stored dictionary has an entry.
    EXPECT_EQ(OLPUtils::getDictionaryFromDictionary(d, c.key).empty(), !c.dictionary);
    EXPECT_EQ(OLPUtils::getNumberFromDictionary(d, c.key), c.number);
  }
  // A container that is an array has no keys to look up, and the reader must answer "" instead of
  // throwing.
  EXPECT_EQ(OLPUtils::getStringFromDictionary(nlohmann::json::array({1}), "n"), "");
}

TEST(OLPUtilsTest, QueryStringsAndCutsAsTheTableSays) {
  // The empty part, "b" and "c=1=2" are dropped, the encoded key and value are decoded, and the
  // second "a" replaces the first, which leaves two entries.
  EXPECT_EQ(OLPUtils::dictionaryWithQueryString("a=1&&b&c=1=2&d%20e=%E4%BD%A0&a=3"),
            (nlohmann::json{{"a", "3"}, {"d e", "你"}}));
  EXPECT_EQ(OLPUtils::dictionaryWithQueryString(""), nlohmann::json::object());
  EXPECT_EQ(OLPUtils::queryStringWithDictionary({{"a", "x y"}, {"b", 2}}), "a=x%20y&b=2");

  struct Cut {
    std::string text;
    std::size_t budget;
    std::optional<std::string> expected;
  };
  // Each Chinese character takes three bytes. A budget of 4 therefore keeps one, 6 keeps both, and
  // 2 keeps none and gives "", unlike the empty input, which gives nothing.
  for (const Cut& c : std::vector<Cut>{{"你好", 4, "你"}, {"你好", 6, "你好"}, {"你好", 0, "你好"}, {"abc", 2, "ab"},
                                       {"", 3, std::nullopt}, {"你好", 2, ""}}) {
    EXPECT_EQ(OLPUtils::subString(c.text, "utf-8", c.budget), c.expected) << c.text << " " << c.budget;
  }
  // Leading white space is accepted, but "1.5" is no integer because the scan stops at the point,
  // and an empty text is no number of either kind.
  for (const auto& [text, isInt, isFloat] : std::vector<std::tuple<std::string, bool, bool>>{
           {"12", true, true}, {" 12", true, true}, {"1.5", false, true}, {"12a", false, false}, {"", false, false}}) {
    EXPECT_EQ(OLPUtils::isPureInt(text), isInt) << text;
    EXPECT_EQ(OLPUtils::isPureFloat(text), isFloat) << text;
  }
}

}  // namespace
}  // namespace notivo
