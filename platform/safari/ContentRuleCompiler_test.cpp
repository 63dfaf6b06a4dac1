/*
 * Checks ContentRuleCompiler through its two public functions. One table pairs url-filter patterns
 * with a verdict, and another pairs whole JSON files with the error message expected, or null for
 * success. The remaining tests cover very long patterns, the limit on the number of rules and the
 * fields kept from a compiled file. The helpers rule and ruleArray build the JSON, so a case
 * spells out only the part it varies.
 */
#include "platform/safari/ContentRuleCompiler.h"

#include <string>

#include <gtest/gtest.h>

namespace safari {
namespace {

// Safari reads a url-filter as a browser reads a regular expression without the unicode flag,
// legacy rules included, and then refuses what falls outside its subset. Each pattern with
// Safari's verdict.
TEST(ContentRuleCompilerUrlFilter, AcceptsOnlySafarisSubset) {
  // The octal cases depend on where an escape ends. "\400" starts with 4, so it takes two digits:
  // "\40" is a space and "0" follows. "\1000" takes three: "\100" is "@", then "0". "\200" is 128
  // and "\377" is 255, both beyond ASCII and refused. In sets the ends of a range are compared by
  // code: "[\60-\71]" runs from 48 to 57 and is taken, while "[a-[]" runs from 97 down to 91 and
  // is refused.
  const struct {
    // A view can carry an explicit length, which the pattern ending in a NUL byte needs; built
    // from the bare literal it would stop before the NUL.
    std::string_view urlFilter;
    bool supported;
  } cases[] = {
      {".*", true},
      {"^https?://", true},
      {R"(^(?:[^:/?#]+:)?(?://(?:[^/?#]*\.)?)?example\.com([\?\/\-_:].*)?$)", true},
      {"a+b*c?", true},
      {"(ab)+(c(d)?)*", true},
      {"()", true},
      {"$", true},
      {"^", true},
      {"a b", true},
      {R"(\$\^\|\{\}\(\)\[\])", true},
      {"a*?", true},
      {"a+?b??", true},
      // Characters: any ASCII, literal or escaped; an escaped letter with no meaning of its own is
      // the letter.
      {R"(.*ex,0\za.*)", true},
      {R"(\z\e\q\y\A\C\E\k\p\P)", true},
      {R"(\/\-\_\,\%)", true},
      {R"(\n\r\t\f\v)", true},
      {R"(\0)", true},
      {R"(\0a)", true},
      {R"(\cA\cz)", true},
      {R"(\c)", true},
      {R"(\c1)", true},
      {R"(\x41\u0041)", true},
      {R"(\x4)", true},
      {R"(\u004)", true},
      // No back-references: "\1" to "\7" start octal escapes and "\8", "\9" are digits, groups
      // or not. An escape takes up to three octal digits when the first is 0 to 3, else up to two.
      {R"(\1)", true},
      {R"((a)\1)", true},
      {R"(\1(a))", true},
      {R"(ex\1(a))", true},
      {R"((a)(b)\2+)", true},
      {R"((a)\8\9)", true},
      {R"(\18)", true},
      {R"(\12)", true},
      {R"(\101)", true},
      {R"(\177)", true},
      {R"(\400)", true},
      {R"(\4777)", true},
      {R"(\1000)", true},
      {R"((a)\200)", false},
      {R"(\3777)", false},
      {"a\tb", true},
      {std::string_view("a\0", 2), true},
      {"a\x7F", true},
      {R"(\377)", false},
      {R"(\xE9)", false},
      {R"(\u00e9)", false},
      {R"(\u{41})", false},
      {"caf\xC3\xA9", false},
      // Character sets.
      {"[a-z0-9_-]", true},
      {"[-a]", true},
      {"[a-]", true},
      {R"([\]\\\-])", true},
      {"[^/]+", true},
      {"[[]", true},
      {"[a[b]", true},
      {"[a[b]+c", true},
      {"[^[]", true},
      {"x[[]y", true},
      {"[]", false},
      {"[^]", false},
      {"[a", false},
      {"[a[b", false},
      {"[z-a]", false},
      {"[a-[]", false},
      {R"([\d])", false},
      {"[a-\\", false},
      {"[\xC3\xA9]", false},
      {R"([\b])", true},
      {R"([\B])", true},
      {R"([\z])", true},
      {R"([\1-\7])", true},
      {R"([\60-\71])", true},
      {R"([\101-\132])", true},
      {R"([\8-\9])", true},
      {R"([\71-\60])", false},
      {R"([\200])", false},
      {R"([\c1])", true},
      {R"([\c])", true},
      {R"([\c-z])", true},
      {R"([\x41-\x5A])", true},
      {R"([\w])", false},
      {R"([\s-z])", false},
      {R"([\xFF])", false},
      // "]", "{" and "}" that close no set and form no counted repetition are literal.
      {"]", true},
      {"a]b", true},
      {"a]", true},
      {"a]+", true},
      {"[a]]", true},
      {"}", true},
      {"a}b", true},
      {"a}", true},
      {"{", true},
      {"a{b", true},
      {"a{", true},
      {"a{*", true},
      {"a{2", true},
      {"a{,2}", true},
      {"a{x}", true},
      {"a{2,3", true},
      // Counted repetition: only the spellings of "?", "*" and "+".
      {"a{0,1}", true},
      {"a{0,}", true},
      {"(ab){1,}", true},
      {"a{0,1}?", true},
      {"a{1}", false},
      {"a{0}", false},
      {"a{1,1}", false},
      {"a{1,0}", false},
      {"^{0,1}", false},
      {"a{2}", false},
      {"a{2,}", false},
      {"a{2,3}", false},
      {"a{3,2}", false},
      {"{2}", false},
      {"(ab){1}", false},
      // The rest of what Safari refuses.
      {"", false},
      {"a^", false},
      {"a$b", false},
      {"(a$)", false},
      {"^^", false},
      {"a|b", false},
      {"(a|b)", false},
      {"(a", false},
      {"a)", false},
      {"((a)", false},
      {"(?=a)", false},
      {"(?!a)", false},
      {"(?<=a)", false},
      {"(?<name>a)", false},
      {"(?", false},
      {"*a", false},
      {"a**", false},
      {"a*??", false},
      {"a+*", false},
      {"(*)", false},
      {"^*", false},
      {R"(\d)", false},
      {R"(\w+)", false},
      {R"(\s)", false},
      {R"(\b)", false},
      {R"(\B)", false},
      {R"(\D)", false},
      {R"(\S)", false},
      {R"(\W)", false},
      {R"(a\)", false},
  };
  for (const auto& c : cases) {
    // EXPECT lets the loop go on, so one run lists every pattern with a wrong verdict.
    EXPECT_EQ(ContentRuleCompiler::isSupportedUrlFilter(c.urlFilter), c.supported)
        << ::testing::PrintToString(std::string(c.urlFilter));
  }
}

// No time is asserted, so a matcher that became quadratic would show as a very slow run and not as
// a failed expectation.
TEST(ContentRuleCompilerUrlFilter, LongInputIsLinearAndShallow) {
  // A million groups that are never closed: the verdict is false, but it has to be reached without
  // exhausting the stack.
  EXPECT_FALSE(ContentRuleCompiler::isSupportedUrlFilter(std::string(1'000'000, '(')));
  // Balanced nesting, so the whole depth must be tracked before the pattern can be accepted. A
  // matcher that called itself for each group would be 100,000 calls deep at the "a".
  std::string nested = std::string(100'000, '(') + "a" + std::string(100'000, ')');
  EXPECT_TRUE(ContentRuleCompiler::isSupportedUrlFilter(nested));
  // The same length without groups, to cover plain repetition of single characters.
  EXPECT_TRUE(ContentRuleCompiler::isSupportedUrlFilter(std::string(1'000'000, 'a')));
}

// One whole file and its expected outcome. The JSON is an owned string because many cases are
// assembled at run time by rule.
struct FileCase {
  std::string json;
  const char* message;  // null when it compiles
};

// Both parts are pasted in unquoted and unchecked, so a case can pass something that is not an
// object, such as "[]". The default action is valid, which leaves the trigger as the only possible
// cause of a failure. For example, rule("{}") gives [{"trigger":{},"action":{"type":"block"}}].
std::string rule(std::string_view trigger, std::string_view action = R"({"type":"block"})") {
  return "[{\"trigger\":" + std::string(trigger) + ",\"action\":" + std::string(action) + "}]";
}

TEST(ContentRuleCompilerCompile, FailsWholeFilesWithSafarisMessages) {
  const FileCase cases[] = {
      {rule(R"({"url-filter":".*"})"), nullptr},
      {rule(R"({"url-filter":"ads","url-filter-is-case-sensitive":true,"resource-type":["image","script"],)"
            R"("load-type":["third-party"],"unless-domain":["*.a.com"],"unknown":1})"),
       nullptr},
      {rule(R"({"url-filter":".*","if-top-url":["https://A.com"]})"), nullptr},
      {rule(R"({"url-filter":".*","unless-top-url":["^https?://(a)\\1[^/]*$"]})"), nullptr},
      {rule(R"({"url-filter":".*"})", R"({"type":"css-display-none","selector":".ad"})"), nullptr},
      {"", "Failed to parse the JSON String."},
      {"[", "Failed to parse the JSON String."},
      {"[{\"trigger\":{\"url-filter\":\"\xFF\"}}]", "Failed to parse the JSON String."},
      {std::string(1000, '[') + std::string(1000, ']'), "Failed to parse the JSON String."},
      {"{}", "Invalid input, the top level structure is not an array."},
      {"\"rules\"", "Invalid input, the top level structure is not an array."},
      {"[]", "Empty extension."},
      {"[1]", "Invalid trigger object."},
      {R"([{"action":{"type":"block"}}])", "Invalid trigger object."},
      {rule("[]"), "Invalid trigger object."},
      {rule(R"({"url-filter":".*","url-filter-is-case-sensitive":"yes"})"), "Invalid trigger object."},
      {rule(R"({"url-filter":".*","resource-type":["picture"]})"), "Invalid trigger object."},
      {rule(R"({"url-filter":".*","resource-type":"image"})"), "Invalid trigger object."},
      {rule(R"({"url-filter":".*","load-type":["second-party"]})"), "Invalid trigger object."},
      {rule("{}"), "Invalid url-filter object."},
      {rule(R"({"url-filter":""})"), "Invalid url-filter object."},
      {rule(R"({"url-filter":3})"), "Invalid url-filter object."},
      {rule(R"({"url-filter":"a|b"})"), "Invalid or unsupported regular expression."},
      {rule(R"({"url-filter":"caf\u00e9"})"), "Invalid or unsupported regular expression."},
      // Top-URL conditions are url-filters too.
      {rule(R"({"url-filter":".*","unless-top-url":["["]})"), "Invalid or unsupported regular expression."},
      {rule(R"({"url-filter":".*","if-top-url":["a","b|c"]})"), "Invalid or unsupported regular expression."},
      {rule(R"({"url-filter":".*","if-top-url":["a$b"]})"), "Invalid or unsupported regular expression."},
      {rule(R"({"url-filter":".*","unless-top-url":["[",1]})"),
       "Invalid list of if-domain, unless-domain, if-top-url, or unless-top-url conditions."},
      {rule(R"({"url-filter":".*","if-domain":[]})"),
       "Invalid list of if-domain, unless-domain, if-top-url, or unless-top-url conditions."},
      {rule(R"({"url-filter":".*","unless-domain":"a.com"})"),
       "Invalid list of if-domain, unless-domain, if-top-url, or unless-top-url conditions."},
      {rule(R"({"url-filter":".*","if-domain":["a.com",""]})"),
       "Invalid list of if-domain, unless-domain, if-top-url, or unless-top-url conditions."},
      {rule(R"({"url-filter":".*","unless-top-url":[1]})"),
       "Invalid list of if-domain, unless-domain, if-top-url, or unless-top-url conditions."},
      {rule(R"({"url-filter":".*","if-domain":["A.com"]})"),
       "Domains must be lower case ASCII. Use punycode to encode non-ASCII characters."},
      {rule(R"({"url-filter":".*","unless-domain":["b\u00fccher.de"]})"),
       "Domains must be lower case ASCII. Use punycode to encode non-ASCII characters."},
      {rule(R"({"url-filter":".*","if-domain":["a.com"],"unless-domain":["b.com"]})"),
       "A trigger cannot have more than one condition (if-domain, unless-domain, if-top-url, or unless-top-url)"},
      {rule(R"({"url-filter":".*","if-domain":["a.com"],"if-top-url":["a"]})"),
       "A trigger cannot have more than one condition (if-domain, unless-domain, if-top-url, or unless-top-url)"},
      {R"([{"trigger":{"url-filter":".*"}}])", "Invalid action type."},
      {rule(R"({"url-filter":".*"})", "[]"), "Invalid action type."},
      {rule(R"({"url-filter":".*"})", "{}"), "Invalid action type."},
      {rule(R"({"url-filter":".*"})", R"({"type":"Block"})"), "Invalid action type."},
      {rule(R"({"url-filter":".*"})", R"({"type":"css-display-none"})"),
       "Invalid css-display-none action type. Requires a selector."},
      {rule(R"({"url-filter":".*"})", R"({"type":"css-display-none","selector":""})"),
       "Invalid css-display-none action type. Requires a selector."},
  };
  for (const FileCase& c : cases) {
    auto compiled = ContentRuleCompiler::compile(c.json);
    // Keeps failure output short; the nested-array case alone is 2000 characters long.
    const std::string shown = c.json.substr(0, 200);
    if (!c.message) {
      // ASSERT, since the next line needs a value. It leaves the test at the first such failure,
      // so later cases do not run. The streamed error() is evaluated only when the assertion
      // fails, that is, when there is an error to read.
      ASSERT_TRUE(compiled.ok()) << shown << ": " << compiled.error().localizedDescription;
      EXPECT_EQ(compiled.value().size(), 1u) << shown;
      // A file that compiled has no error for the checks below to read.
      continue;
    }
    // Guards the error() calls below in the same way; a file that compiled by mistake ends the
    // test here.
    ASSERT_FALSE(compiled.ok()) << shown;
    EXPECT_EQ(compiled.error().domain, "WKErrorDomain") << shown;
    // The domain and code are written out instead of taken from the header's constants, so
    // changing a constant there fails this test.
    EXPECT_EQ(compiled.error().code, 6) << shown;
    EXPECT_EQ(compiled.error().localizedDescription, c.message) << shown;
  }
}

// Builds an array of identical minimal rules. ruleArray(0) is "[]" and ruleArray(2) holds two
// objects with one comma between them.
std::string ruleArray(size_t count) {
  std::string json = "[";
  for (size_t i = 0; i < count; ++i) {
    // The comma goes before each rule but the first, because JSON allows none after the last
    // element.
    if (i > 0) json += ',';
    json += R"({"trigger":{"url-filter":"a"},"action":{"type":"block"}})";
  }
  return json + "]";
}

TEST(ContentRuleCompilerCompile, TakesAtMost150000Rules) {
  // The input follows the constant while the expected size below is a literal, so a changed limit
  // is noticed instead of being tested against itself.
  auto atLimit = ContentRuleCompiler::compile(ruleArray(kMaxContentRules));
  ASSERT_TRUE(atLimit.ok());
  EXPECT_EQ(atLimit.value().size(), 150000u);

  // One rule more, 150001, is the smallest count refused. With the case above it fixes the
  // boundary: the limit itself is still allowed.
  auto over = ContentRuleCompiler::compile(ruleArray(kMaxContentRules + 1));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().localizedDescription, "Too many rules in JSON array.");
}

// The first rule sets every optional trigger key except the top-URL conditions, and the second
// leaves most of them out to show the defaults. Being in one file, they also show that nothing
// from the first rule carries over into the second.
TEST(ContentRuleCompilerCompile, KeepsWhatEachRuleSays) {
  auto compiled = ContentRuleCompiler::compile(R"([
    {"trigger":{"url-filter":"ads","url-filter-is-case-sensitive":true,"resource-type":["image","raw"],
                "load-type":["first-party"],"unless-domain":["a.com","*.b.com"]},
     "action":{"type":"css-display-none","selector":".ad"}},
    {"trigger":{"url-filter":".*","if-top-url":["^https://c"]},"action":{"type":"make-https"}}])");
  // Stops the test before value() is indexed if the file failed to compile.
  ASSERT_TRUE(compiled.ok()) << compiled.error().localizedDescription;
  // Refers into the vector held by compiled, which must stay alive and unchanged while first and
  // second are in use.
  const ContentRule& first = compiled.value()[0];
  EXPECT_EQ(first.urlFilter, "ads");
  EXPECT_TRUE(first.urlFilterIsCaseSensitive);
  // Image is bit 1 and raw is bit 5, so the mask is 2 + 32 = 34. Equality also shows that no other
  // bit is set.
  EXPECT_EQ(first.resourceTypes, static_cast<unsigned>(ResourceType::image) | static_cast<unsigned>(ResourceType::raw));
  EXPECT_EQ(first.loadTypes, static_cast<unsigned>(LoadType::firstParty));
  EXPECT_EQ(first.condition, ConditionKind::unlessDomain);
  // Compares the full list, so order counts, and the "*." prefix must come through as written.
  EXPECT_EQ(first.conditionValues, (std::vector<std::string>{"a.com", "*.b.com"}));
  EXPECT_EQ(first.action, ActionType::cssDisplayNone);
  EXPECT_EQ(first.selector, ".ad");

  const ContentRule& second = compiled.value()[1];
  EXPECT_FALSE(second.urlFilterIsCaseSensitive);
  // Zero comes from the missing "resource-type" key and stands for any type, not for none.
  EXPECT_EQ(second.resourceTypes, 0u);
  // A different kind from the first rule's, so the two conditions cannot be confused.
  EXPECT_EQ(second.condition, ConditionKind::ifTopUrl);
  EXPECT_EQ(second.action, ActionType::makeHttps);
}

}  // namespace
}  // namespace safari
