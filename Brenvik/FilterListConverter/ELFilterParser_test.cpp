#include "Brenvik/FilterListConverter/ELFilterParser.h"

#include <random>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/safari/ContentRuleCompiler.h"

namespace brenvik {
namespace {

const std::string kAnchor = R"(^(?:[^:/?#]+:)?(?://(?:[^/?#]*\.)?)?)";

TEST(ELFilterParserConvertFilter, WorkedExamplesAndEdgeCases) {
  const struct {
    std::string pattern;
    std::string urlFilter;
  } cases[] = {
      {"", ".*"},
      {"ads", ".*ads.*"},
      {"||example.com^", kAnchor + R"(example\.com([\?\/\-_:].*)?$)"},
      {"|https://", "^https://.*"},
      {"banner.gif|", R"(.*banner\.gif$)"},
      {"/ad?id=", R"(.*/ad\?id=.*)"},
      {"*", ".*"},
      {"a^b", R"(.*a[\?\/\-_:]b.*)"},
      {"||a|", kAnchor + "a$"},
      // Anchors that overlap at both ends.
      {"|", "^"},
      {"||", kAnchor},
      {"|||", kAnchor + "$"},
      {"|^", R"(^([\?\/\-_:].*)?$)"},
      {"^", R"(.*([\?\/\-_:].*)?$)"},
      {"^a", R"(.*[\?\/\-_:]a.*)"},
      {"||a|b", kAnchor + R"(a\|b.*)"},
      {"*ad*", ".*ad.*"},
      {"a+b?c", R"(.*a\+b\?c.*)"},
      // Backslashes: every run is halved, together with the escape that follows it.
      {R"(a\.b)", R"(.*a\.b.*)"},
      {R"(a\\b)", R"(.*a\b.*)"},
      {R"(a\\\b)", R"(.*a\\b.*)"},
      {R"(a\|b)", R"(.*a\|b.*)"},
      {R"(\)", R"(.*\.*)"},
      {R"(a\|)", R"(.*a\$)"},
      {R"(a\^)", R"(.*a\([\?\/\-_:].*)?$)"},
      {R"(a\*)", R"(.*a\.*)"},
      // Brackets and parentheses stand for themselves.
      {R"(a\[)", R"(.*a\[.*)"},
      {"(a)[b]", R"(.*\(a\)\[b\].*)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ELFilterParser::convertFilter(c.pattern), c.urlFilter) << "pattern: " << c.pattern;
  }
}

// Filters from the shipped lists whose brackets and parentheses are part of the address they name.
TEST(ELFilterParserConvertFilter, BracketsAndParenthesesMatchThemselves) {
  const struct {
    std::string pattern;
    std::string urlFilter;
    std::string matched;
    std::string notMatched;
  } cases[] = {
      {"?[AQB]&ndh=1&t=", R"(.*\?\[AQB\]&ndh=1&t=.*)",
       "https://metrics.example/b/ss/s1/1/JS-2.0/s0?[AQB]&ndh=1&t=4", "https://metrics.example/b?B&ndh=1&t=4"},
      {"/cdn-cgi/pe/bag2?r[]=*eth-pocket.de", R"(.*/cdn-cgi/pe/bag2\?r\[\]=.*eth-pocket\.de.*)",
       "https://shop.example/cdn-cgi/pe/bag2?r[]=https%3A%2F%2Feth-pocket.de%2Fa.js",
       "https://shop.example/cdn-cgi/pe/bag2?r=eth-pocket.de"},
      {"||[::]^", kAnchor + R"(\[::\]([\?\/\-_:].*)?$)", "http://[::]:8080/ad.js", "http://[::1]/ad.js"},
      {"/ads(left).js", R"(.*/ads\(left\)\.js.*)", "https://news.example/ads(left).js",
       "https://news.example/adsleft.js"},
  };
  for (const auto& c : cases) {
    const std::string urlFilter = ELFilterParser::convertFilter(c.pattern);
    EXPECT_EQ(urlFilter, c.urlFilter) << "pattern: " << c.pattern;
    EXPECT_TRUE(safari::ContentRuleCompiler::isSupportedUrlFilter(urlFilter)) << urlFilter;
    const std::regex rule(urlFilter);
    EXPECT_TRUE(std::regex_search(c.matched, rule)) << urlFilter << " misses " << c.matched;
    EXPECT_FALSE(std::regex_search(c.notMatched, rule)) << urlFilter << " matches " << c.notMatched;
  }
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The conversion as its rewrites read, one after the other over the whole text.
std::string convertByRewrites(std::string text) {
  if (text.empty()) return ".*";
  replaceAll(text, ".", R"(\.)");
  replaceAll(text, "?", R"(\?)");
  for (const std::string_view literal : {"+", "[", "]", "(", ")"}) {
    replaceAll(text, literal, std::string("\\") + std::string(literal));
  }
  if (text.front() != '*' && text.front() != '|') text.insert(0, "*");
  if (text.back() != '*' && text.back() != '|' && text.back() != '^') text.push_back('*');
  replaceAll(text, "*", ".*");
  if (text.back() == '^') {
    text.pop_back();
    text += R"(([\?\/\-_:].*)?$)";
  }
  replaceAll(text, "^", R"([\?\/\-_:])");
  if (text.starts_with("||")) {
    text.replace(0, 2, kAnchor);
  } else if (text.starts_with("|")) {
    text.replace(0, 1, "^");
  }
  if (text.back() == '|') text.back() = '$';
  replaceAll(text, "|", R"(\|)");
  replaceAll(text, R"(\\)", R"(\)");
  return text;
}

// Patterns of up to `maxLength` characters drawn from `alphabet`, the same ones for the same seed.
class RandomPatterns {
 public:
  RandomPatterns(std::string alphabet, size_t maxLength, unsigned seed)
      : alphabet_(std::move(alphabet)), random_(seed), length_(0, maxLength),
        pick_(0, alphabet_.size() - 1) {}

  std::string next() {
    std::string pattern;
    for (size_t n = length_(random_); n > 0; --n) pattern.push_back(alphabet_[pick_(random_)]);
    return pattern;
  }

 private:
  std::string alphabet_;
  std::mt19937 random_;
  std::uniform_int_distribution<size_t> length_;
  std::uniform_int_distribution<size_t> pick_;
};

TEST(ELFilterParserConvertFilter, AgreesWithTheRewritesOnRandomPatterns) {
  RandomPatterns patterns(R"(|^*.?+\a$()[]{}#/)", 10, 20240611);
  for (int round = 0; round < 50000; ++round) {
    const std::string pattern = patterns.next();
    ASSERT_EQ(ELFilterParser::convertFilter(pattern), convertByRewrites(pattern)) << "pattern: " << pattern;
  }
}

// The line parser leaves Safari's check out for patterns without "$", counts or backslashes:
// whatever else a pattern holds, its url-filter must be one that Safari takes.
TEST(ELFilterParserConvertFilter, PatternsWithoutRegularExpressionSyntaxGiveSupportedUrlFilters) {
  // Every ASCII character but those, with the ones the conversion rewrites many times over.
  std::string alphabet = "|||^^^***...???+++";
  for (int c = 0; c < 0x80; ++c) {
    if (std::string_view("${}\\").find(static_cast<char>(c)) == std::string_view::npos) {
      alphabet.push_back(static_cast<char>(c));
    }
  }
  RandomPatterns patterns(alphabet, 12, 20261213);
  for (int round = 0; round < 50000; ++round) {
    const std::string pattern = patterns.next();
    const std::string urlFilter = ELFilterParser::convertFilter(pattern);
    ASSERT_TRUE(safari::ContentRuleCompiler::isSupportedUrlFilter(urlFilter))
        << "pattern: " << pattern << ", url-filter: " << urlFilter;
  }
}

}  // namespace
}  // namespace brenvik
