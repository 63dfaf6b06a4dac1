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

constexpr std::string_view kTokens[] = {
    "||", "|", "^", "*", "$", "##", "###", "#@#", ",", "~", "=", ".", "?", "+", "\\", "\\d", "(", ")",
    "(?:", "(?=", "[", "]", "[^", "-", "{", "}", "/", ":", "@@", "!", "[", "domain=", "third-party",
    "~third-party", "match-case", "script", "image", "stylesheet", "xmlhttprequest", "popup", "a.com",
    "B.ORG", "ads", "example", "\xC3\xA9", "\xFF", "\xE2\x80\xA8", "\t", std::string_view("\0", 1),
};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // A line of filter syntax, more or less well formed.
  std::string tokens(size_t count) {
    std::uniform_int_distribution<size_t> pick(0, std::size(kTokens) - 1);
    std::string line;
    for (size_t i = 0; i < count; ++i) line += kTokens[pick(random_)];
    return line;
  }

  std::string bytes(size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string line;
    for (size_t i = 0; i < count; ++i) line.push_back(static_cast<char>(byte(random_)));
    return line;
  }

  size_t upTo(size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random_); }

 private:
  std::mt19937 random_;
};

std::string hostileList() {
  Generator generate(5);
  std::string list;
  for (int i = 0; i < 20000; ++i) {
    list += i % 4 == 3 ? generate.bytes(generate.upTo(120)) : generate.tokens(generate.upTo(12));
    list += i % 7 == 0 ? "\r\n" : "\n";
  }
  // Lines long enough to hurt anything quadratic or recursive.
  for (std::string_view unit : {"(", "[", "\\", "|", "$", "##", "a*", "domain=a.com|", "(?:a)?"}) {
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

  EXPECT_EQ(entries.size() + statistics.linesRefused, statistics.linesRead);
  ASSERT_FALSE(entries.empty());

  auto json = toJSONString(entries, false);
  ASSERT_TRUE(json.ok()) << json.error().localizedDescription;
  nlohmann::json dictionaries = nlohmann::json::array();
  for (const ELBlockerEntry& entry : entries) dictionaries.push_back(entry.toDictionary());
  EXPECT_EQ(json.value(), foundation::JSONSerialization::dataWithJSONObject(dictionaries).value());

  auto compiled = safari::ContentRuleCompiler::compile(json.value());
  if (compiled.ok()) {
    EXPECT_EQ(compiled.value().size(), entries.size());
    return;
  }
  for (const ELBlockerEntry& entry : entries) {
    auto single = safari::ContentRuleCompiler::compile(toJSONString({entry}, false).value());
    ASSERT_TRUE(single.ok()) << single.error().localizedDescription << ": " << entry.toJSONString(false).value();
  }
}

}  // namespace
}  // namespace brenvik
