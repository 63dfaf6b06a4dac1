/*
 * Runs filter lines through ELLineParser and compares the resulting rule, or the refusal's message
 * and input, with tables of expected results. The tables go row by row through expectParse(),
 * which uses the throwing parseLine(); the last test calls tryParseLine() directly to check the
 * path that returns the error.
 */
#include "Brenvik/FilterListConverter/ELLineParser.h"

#include <string>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

using nlohmann::json;

// A row sets either entry or message and leaves the other null, which is how expectParse() knows
// the outcome to expect.
struct LineCase {
  std::string line;
  const char* entry;  // the entry's dictionary as JSON, when the line is accepted
  const char* message = nullptr;
  std::string input = {};  // when refused; the line itself if left empty
};

// A failed ASSERT returns from this helper only, so the caller's loop still runs the remaining
// rows. ASSERT macros also need the function to return void.
void expectParse(const LineCase& c) {
  // Prints quotes and escapes, so that tabs and stray bytes such as 0xFF stay readable in a
  // failure message.
  const std::string shown = ::testing::PrintToString(c.line);
  try {
    ELBlockerEntry entry = ELLineParser::parseLine(c.line);
    ASSERT_EQ(c.message, nullptr) << shown << " was accepted";
    // Both sides are compared as JSON values, so key order and spacing in the expected text don't
    // matter.
    EXPECT_EQ(entry.toDictionary(), json::parse(c.entry)) << shown;
  } catch (const ELParserError& error) {
    // This has to come before the comparison below, which can't take a null message.
    ASSERT_NE(c.message, nullptr) << shown << " was refused: " << error.message();
    EXPECT_EQ(error.message(), c.message) << shown;
    // Refused options report the option list instead of the line: "ads$popup" gives ["popup"].
    EXPECT_EQ(error.input(), c.input.empty() ? c.line : c.input) << shown;
  }
}

// "##" is looked for before "$", so in "a##.x$script" the "$script" belongs to the selector.
// Without "##" the last "$" starts the options and earlier ones are dropped: "a$$b$image" splits
// into "a$$b" and "image", and the pattern becomes "ab". An empty selector, as in "example.com##",
// gives a blocking rule.
TEST(ELLineParserParseLine, SplitsPatternSelectorAndOptions) {
  // Backslashes are doubled once for JSON, even in raw strings: "\\(" here is "\(" in the
  // url-filter.
  const LineCase cases[] = {
      {"ads", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ads.*"}})"},
      {"##.banner", R"({"action":{"type":"css-display-none","selector":".banner"},"trigger":{"url-filter":".*"}})"},
      {"example.com,b.org##.ad",
       R"({"action":{"type":"css-display-none","selector":".ad"},"trigger":{"url-filter":".*example\\.com,b\\.org.*"}})"},
      {"a##b##c", R"({"action":{"type":"css-display-none","selector":"b"},"trigger":{"url-filter":".*a.*"}})"},
      {"a###ad", R"({"action":{"type":"css-display-none","selector":"#ad"},"trigger":{"url-filter":".*a.*"}})"},
      {"a##.x$script", R"({"action":{"type":"css-display-none","selector":".x$script"},"trigger":{"url-filter":".*a.*"}})"},
      {"a##x{color:red}", R"({"action":{"type":"css-display-none","selector":"x{color:red}"},"trigger":{"url-filter":".*a.*"}})"},
      {"example.com##", R"({"action":{"type":"block"},"trigger":{"url-filter":".*example\\.com.*"}})"},
      {"a$", R"({"action":{"type":"block"},"trigger":{"url-filter":".*a.*"}})"},
      {"$script", R"({"action":{"type":"block"},"trigger":{"url-filter":".*","resource-type":["script"]}})"},
      {"a$$b$image", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ab.*","resource-type":["image"]}})"},
      {"ads$match-case,third-party",
       R"({"action":{"type":"block"},"trigger":{"url-filter":".*ads.*","url-filter-is-case-sensitive":true,"load-type":["third-party"]}})"},
      {"ads$domain=Example.COM", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ads.*","if-domain":["example.com"]}})"},
      // Brackets and parentheses stand for themselves, matched or not.
      {"(ad)[0-9]", R"({"action":{"type":"block"},"trigger":{"url-filter":".*\\(ad\\)\\[0-9\\].*"}})"},
      {"ad]b}x", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ad\\]b}x.*"}})"},
      {"ad[a[b]", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ad\\[a\\[b\\].*"}})"},
      {"ad(", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ad\\(.*"}})"},
      {"ad)", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ad\\).*"}})"},
      {"a[b]c[", R"({"action":{"type":"block"},"trigger":{"url-filter":".*a\\[b\\]c\\[.*"}})"},
      {"tab\there", R"({"action":{"type":"block"},"trigger":{"url-filter":".*tab\there.*"}})"},
      // A backslash and a digit is an octal escape or a digit to Safari, never a back-reference.
      {R"((a)\1)", R"({"action":{"type":"block"},"trigger":{"url-filter":".*\\(a\\)\\1.*"}})"},
      {R"(ex\1(a))", R"({"action":{"type":"block"},"trigger":{"url-filter":".*ex\\1\\(a\\).*"}})"},
      {R"(/(x)\1$script)",
       R"({"action":{"type":"block"},"trigger":{"url-filter":".*/\\(x\\)\\1.*","resource-type":["script"]}})"},
  };
  for (const LineCase& c : cases) expectParse(c);
}

// The rows also pin the order of the checks: prefix, non-ASCII, "{", options, then Safari's
// syntax. "a{$popup" is therefore refused for its brace and not for its option. In "a$b##.x" the
// "$" is kept, since only the option branch drops it, and so it reaches the syntax check.
TEST(ELLineParserParseLine, RefusesWithTheseMessages) {
  // The literal before "dblock" is split because a hex escape takes in every hex digit that
  // follows, and "d" and "b" are such digits. In "a$," the comma separates two empty options,
  // hence the two empty strings in the reported input.
  const LineCase cases[] = {
      {"", nullptr, "Unknown error"},
      {"! comment", nullptr, "Unsupported prefix: !"},
      {"[Adblock Plus 2.0]", nullptr, "Unsupported prefix: ["},
      {"@@||example.com^", nullptr, "Unsupported prefix: @"},
      {"\xC3\xA4" "dblock", nullptr, "Filter contains non-ASCII"},
      {"\xC3\xA4##.ad", nullptr, "Filter contains non-ASCII"},
      {"a\xFF", nullptr, "Filter contains non-ASCII"},
      {"a{2}", nullptr, "Filter contains {"},
      {"a{$popup", nullptr, "Filter contains {"},
      {"ads$popup", nullptr, "Unsupported option(s)", R"(["popup"])"},
      {"a$,", nullptr, "Unsupported option(s)", R"(["", ""])"},
      {"ads$domain=\xC3\xA4.com", nullptr, "Options contain non-ASCII", "[\"domain=\xC3\xA4.com\"]"},
      // Rules Safari would refuse, and with them the whole file.
      {"ads$domain=a.com|~b.com", nullptr, "Options contain domain and ~domain", R"(["domain=a.com|~b.com"])"},
      {"ads$domain=", nullptr, "Options contain an empty domain", R"(["domain="])"},
      {"ads$domain=a.com|", nullptr, "Options contain an empty domain", R"(["domain=a.com|"])"},
      {"a$b##.x", nullptr, "Filter contains unsupported regular expression syntax"},
      {R"((a)\200)", nullptr, "Filter contains unsupported regular expression syntax"},
      {R"(/banner\d+/)", nullptr, "Filter contains unsupported regular expression syntax"},
      {R"(/ad\b)", nullptr, "Filter contains unsupported regular expression syntax"},
      // The refusals the text already had take precedence.
      {"ad($popup", nullptr, "Unsupported option(s)", R"(["popup"])"},
      {"ad($domain=a.com|~b.com", nullptr, "Options contain domain and ~domain", R"(["domain=a.com|~b.com"])"},
  };
  for (const LineCase& c : cases) expectParse(c);
}

TEST(ELLineParserTryParseLine, ReportsWithoutThrowing) {
  // By the time the option is refused, the url-filter and action are already filled in, so an
  // entry is of no use after an error.
  ELBlockerEntry entry;
  std::optional<ELParserError> error = ELLineParser::tryParseLine("ads$popup", entry);
  // Must hold before the optional is dereferenced below.
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), "Unsupported option(s)");

  // A second entry is used because tryParseLine() expects a fresh one and doesn't clear what an
  // earlier line left, such as a selector.
  ELBlockerEntry accepted;
  EXPECT_FALSE(ELLineParser::tryParseLine("||example.com^", accepted).has_value());
  // The entry itself holds "Block"; the lower-case "block" in the tables above appears in its
  // dictionary.
  EXPECT_EQ(accepted.action.type, "Block");
}

}  // namespace
}  // namespace brenvik
