// Random and hostile filter lists: the converter must neither crash nor hang, account for every
// line, and write only rules that Safari compiles.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brenvik/FilterListConverter/ELListParser.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/safari/ContentRuleCompiler.h"

namespace brenvik {
namespace {

// Includes a byte that is invalid in UTF-8. The last piece is given an explicit length because a
// zero byte would otherwise end the literal at once.
constexpr std::string_view kTokens[] = {
    "||", "|", "^", "*", "$", "##", "###", "#@#", ",", "~", "=", ".", "?", "+", "\\", "\\d", "(", ")",
    "(?:", "(?=", "[", "]", "[^", "-", "{", "}", "/", ":", "@@", "!", "[", "domain=", "third-party",
    "~third-party", "match-case", "script", "image", "stylesheet", "xmlhttprequest", "popup", "a.com",
    "B.ORG", "ads", "example", "\xC3\xA9", "\xFF", "\xE2\x80\xA8", "\t", std::string_view("\0", 1),
};
constexpr std::string_view kPatternTokens[] = {
    "ads", "/banner", ".", "?", "+", "*", "^", "|", "\\", "(", ")", "[a-z]", "[", "]", "-", "_", "=", "&", "0",
};
constexpr std::string_view kOptions[] = {
    "script", "image", "stylesheet", "xmlhttprequest", "third-party", "~third-party", "match-case",
    "~match-case", "popup", "", "Script",
};
constexpr std::string_view kDomains[] = {"a.com", "Sub.B.org", "~c.net", "~", "", "*.d.io", "\xC3\xA9.fr"};

// Builds lines from a seeded generator, so one seed gives the same lines on each run with the same
// standard library, and a failure can be repeated.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // Any mix of the pieces of filter syntax.
  std::string tokens(size_t count) { return pick(kTokens, count, ""); }

  // A line shaped like a filter: an anchored pattern with options, or an element-hiding rule.
  std::string filter() {
    std::string line = pick(kPatternTokens, 1 + upTo(6), "");
    // upTo() includes its bound, so this branch is taken one time in four. The selector may have
    // no pieces at all.
    if (upTo(3) == 0) return line + "##" + pick(kPatternTokens, upTo(3), " ");
    if (upTo(1) == 0) line = (upTo(1) == 0 ? "||" : "|") + line;
    if (upTo(2) == 0) line += upTo(1) == 0 ? "^" : "|";
    if (upTo(2) == 0) return line;
    std::vector<std::string> options;
    // Up to three options, possibly repeated or empty. With none and no domain list the line ends
    // in a bare "$".
    for (size_t n = upTo(3); n > 0; --n) options.emplace_back(pick(kOptions, 1, ""));
    if (upTo(1) == 0) options.push_back("domain=" + pick(kDomains, 1 + upTo(3), "|"));
    line += '$';
    for (size_t i = 0; i < options.size(); ++i) line += (i > 0 ? "," : "") + options[i];
    return line;
  }

  // Line breaks are among the 256 values, so one call may produce several lines of the list.
  std::string bytes(size_t count) {
    std::string line;
    for (size_t i = 0; i < count; ++i) line.push_back(static_cast<char>(upTo(255)));
    return line;
  }

  size_t upTo(size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random_); }

 private:
  template <size_t N>
  std::string pick(const std::string_view (&from)[N], size_t count, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) joined += separator;
      joined += from[upTo(N - 1)];
    }
    return joined;
  }

  std::mt19937 random_;
};

std::string hostileList() {
  Generator generate(5);
  std::string list;
  for (int i = 0; i < 30000; ++i) {
    // The three kinds take turns, 10,000 calls each. Every seventh line ends in CR LF, and as 7
    // and 3 share no factor, each kind meets both endings.
    switch (i % 3) {
      case 0: list += generate.tokens(generate.upTo(12)); break;
      case 1: list += generate.filter(); break;
      case 2: list += generate.bytes(generate.upTo(120)); break;
    }
    list += i % 7 == 0 ? "\r\n" : "\n";
  }
  // Lines long enough to hurt anything quadratic or recursive.
  for (std::string_view unit : {"(", "[", "\\", "|", "$", "##", "a*", "domain=a.com|", "(?:a)?"}) {
    // Repeats the unit to at least 200,000 bytes, then uses the result as a whole line, as an
    // option list and as an anchored pattern: 27 long lines from nine units.
    std::string line;
    while (line.size() < 200000) line += unit;
    list += line + "\n" + "ads$" + line + "\n" + "||" + line + "^\n";
  }
  return list;
}

TEST(ELConverterFuzz, HostileListsGiveOnlyRulesSafariCompiles) {
  const std::string list = hostileList();
  std::ostringstream refusals;
  ELListStatistics statistics;
  const std::vector<std::string> exceptions = {"Except.example"};
  const std::vector<ELBlockerEntry> entries =
      ELListParser::parseList(list, 0, exceptions, refusals, &statistics);

  // Each line read must end up as one rule or one refusal; a line dropped silently breaks the sum.
  EXPECT_EQ(entries.size() + statistics.linesRefused, statistics.linesRead);
  // Without any rule the checks below would pass on an empty list.
  ASSERT_FALSE(entries.empty());

  auto json = toJSONString(entries, false);
  ASSERT_TRUE(json.ok()) << json.error().localizedDescription;
  nlohmann::json dictionaries = nlohmann::json::array();
  for (const ELBlockerEntry& entry : entries) dictionaries.push_back(entry.toDictionary());
  EXPECT_EQ(json.value(), foundation::JSONSerialization::dataWithJSONObject(dictionaries).value());

  auto compiled = safari::ContentRuleCompiler::compile(json.value());
  // When the whole list compiles, one compiled rule per entry is enough and the test ends here.
  if (compiled.ok()) {
    EXPECT_EQ(compiled.value().size(), entries.size());
    return;
  }
  // A list can be refused as a whole although its rules are valid one by one, so that alone is no
  // failure. Compiling them singly decides, and names the rule that is at fault.
  for (const ELBlockerEntry& entry : entries) {
    auto single = safari::ContentRuleCompiler::compile(toJSONString({entry}, false).value());
    ASSERT_TRUE(single.ok()) << single.error().localizedDescription << ": " << entry.toJSONString(false).value();
  }
}

}  // namespace
}  // namespace brenvik
