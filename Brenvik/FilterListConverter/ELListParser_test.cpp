/*
 * Runs small filter lists through ELListParser::parseList and compares three results: the entries
 * as JSON, the refusal text and the line counts. The parse() helper gathers all three into a
 * Parsed, so each test can check how one line affects them together. The cases cover single lines,
 * the rule limit, exception domains, mixed line endings and ill-formed UTF-8.
 */
#include "Brenvik/FilterListConverter/ELListParser.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

using nlohmann::json;

// Starts with an empty array rather than a null JSON value, so a list without accepted lines
// compares equal to "[]".
struct Parsed {
  json entries = json::array();
  std::string refusals;
  ELListStatistics statistics;
};

// The defaults stand for no limit and no exception domains, which leaves a test to name just the
// argument it is about.
Parsed parse(std::string_view text, std::int64_t limit = 0, std::vector<std::string> exceptionDomains = {}) {
  std::ostringstream refusals;
  Parsed parsed;
  for (const ELBlockerEntry& entry :
       ELListParser::parseList(text, limit, exceptionDomains, refusals, &parsed.statistics)) {
    // Comparing dictionaries checks what would be written out for the entry, including which keys
    // are absent.
    parsed.entries.push_back(entry.toDictionary());
  }
  parsed.refusals = refusals.str();
  return parsed;
}

// The pattern that "||" turns into, escaped for use inside a JSON string: the doubled backslash in
// the raw literal is a single one once json::parse has read it.
const std::string kAnchorInJson = R"(^(?:[^:/?#]+:)?(?://(?:[^/?#]*\\.)?)?)";

TEST(ELListParserParseList, OutcomesOfSingleLines) {
  // For a refused option the reported input is the printed option list, not the whole line.
  // "a$b$script" shows that just the last "$" opens the options, while the earlier one drops out
  // of the filter and leaves "ab".
  const struct {
    std::string text;
    std::string refusals;
    std::string entries;
  } cases[] = {
      {"! comment", "[Unsupported prefix: !] ! comment\n", "[]"},
      {"\n", "[Unknown error] \n", "[]"},
      {"||example.com^$third-party", "",
       R"([{"action":{"type":"block"},"trigger":{"load-type":["third-party"],"url-filter":")" + kAnchorInJson +
           R"(example\\.com([\\?\\/\\-_:].*)?$"}}])"},
      {"example.com##.banner", "",
       R"([{"action":{"type":"css-display-none","selector":".banner"},"trigger":{"url-filter":".*example\\.com.*"}}])"},
      {"ads$domain=a.com|~b.com", "[Options contain domain and ~domain] [\"domain=a.com|~b.com\"]\n", "[]"},
      {"ads$popup", "[Unsupported option(s)] [\"popup\"]\n", "[]"},
      {"a$b$script", "", R"([{"action":{"type":"block"},"trigger":{"resource-type":["script"],"url-filter":".*ab.*"}}])"},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.text);
    EXPECT_EQ(parsed.refusals, c.refusals) << c.text;
    EXPECT_EQ(parsed.entries, json::parse(c.entries)) << c.text;
  }
}

TEST(ELListParserParseList, StopsTakingRulesAtTheLimit) {
  // Six lines, five of which are rules. With limit 2 the comment in third place comes after the
  // limit and is not parsed, so nothing is refused; with 5, 0 and -1 it is reached and reported.
  const std::string list = "a\nb\n! skipped without a word\nc\nd\ne\n";
  for (std::int64_t limit : {2, 5, 0, -1}) {
    Parsed parsed = parse(list, limit);
    const size_t expected = limit == 2 ? 2 : 5;
    ASSERT_EQ(parsed.entries.size(), expected) << "limit " << limit;
    EXPECT_EQ(parsed.entries.back()["trigger"]["url-filter"], limit == 2 ? ".*b.*" : ".*e.*");
    EXPECT_EQ(parsed.statistics.linesRead, 6u);
    EXPECT_EQ(parsed.refusals.empty(), limit == 2) << "limit " << limit;
  }
}

TEST(ELListParserParseList, ExcludesExceptionDomainsFromRulesWithoutIncludedDomains) {
  // One line for each situation: no domains, an included domain, an excluded domain and a hiding
  // rule. Only the second must stay without the exceptions.
  const std::string list = "a\nb$domain=a.com\nc$domain=~b.com\nd##.x";
  Parsed parsed = parse(list, 0, {"X.com", "", "\xC3\xA9.com", "y.org"});
  ASSERT_EQ(parsed.entries.size(), 4u);
  EXPECT_EQ(parsed.entries[0]["trigger"]["unless-domain"], json::parse(R"(["x.com","y.org"])"));
  EXPECT_EQ(parsed.entries[1]["trigger"], json::parse(R"({"url-filter":".*b.*","if-domain":["a.com"]})"));
  EXPECT_EQ(parsed.entries[2]["trigger"]["unless-domain"], json::parse(R"(["b.com","x.com","y.org"])"));
  EXPECT_EQ(parsed.entries[3]["trigger"]["unless-domain"], json::parse(R"(["x.com","y.org"])"));

  // When no exception survives the filtering, the key must be missing altogether rather than hold
  // an empty array.
  Parsed none = parse(list, 0, {"", "\xC3\xA9.com"});
  EXPECT_FALSE(none.entries[0]["trigger"].contains("unless-domain"));
}

TEST(ELListParserParseList, CountsAndReportsEveryLine) {
  // The "\r\n" endings must each count as one terminator, or linesRead would exceed 6. The last
  // line has no terminator and still yields a rule.
  Parsed parsed = parse("[Adblock Plus 2.0]\r\n! Title\r\n\r\n||ads.example^\r\nads$popup\r\n##.ad");
  EXPECT_EQ(parsed.refusals,
            "[Unsupported prefix: [] [Adblock Plus 2.0]\n"
            "[Unsupported prefix: !] ! Title\n"
            "[Unknown error] \n"
            "[Unsupported option(s)] [\"popup\"]\n");
  EXPECT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.statistics.linesRead, 6u);
  EXPECT_EQ(parsed.statistics.linesRefused, 4u);
}

TEST(ELListParserParseList, ReadsIllFormedUtf8AsReplacementCharacters) {
  // The same repair leads to two outcomes: the replacement character is accepted in a selector,
  // but the second line is refused for having it in the filter part.
  Parsed parsed = parse("a##.x\xFF\n\xFE$script");
  ASSERT_EQ(parsed.entries.size(), 1u);
  EXPECT_EQ(parsed.entries[0]["action"]["selector"], ".x\xEF\xBF\xBD");
  EXPECT_EQ(parsed.refusals, "[Filter contains non-ASCII] \xEF\xBF\xBD$script\n");
}

}  // namespace
}  // namespace brenvik
