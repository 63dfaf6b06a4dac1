/*
 * Feeds lists of options to ELOptionParser::parseOptions and checks the trigger afterwards along
 * with the error, if one is thrown. All cases sit in one table and run through one loop, each on a
 * fresh entry. The trigger is compared for refused options too, which pins down that the options
 * before the offending one stay applied.
 */
#include "Brenvik/FilterListConverter/ELOptionParser.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

using nlohmann::json;

// One row of the table. `message` and `input` are left out for options that must be accepted.
struct OptionsCase {
  std::vector<std::string_view> options;
  const char* trigger;  // the trigger's dictionary afterwards, as JSON
  // Null means that no error is expected; when it is set, `input` must be set as well, since the
  // loop compares both.
  const char* message = nullptr;
  const char* input = nullptr;
};

TEST(ELOptionParserParseOptions, AppliesOptionsOrRefusesThem) {
  // Repeated options show the two ways of combining: load types replace each other, while domains
  // and resource types add up, duplicates included. Rows with two faults fix which one is
  // reported: "domain=" with "popup" gives the unsupported option, because empty domains are
  // looked for after the loop.
  const OptionsCase cases[] = {
      {{}, "{}"},
      {{"match-case"}, R"({"url-filter-is-case-sensitive":true})"},
      {{"~match-case"}, R"({"url-filter-is-case-sensitive":false})"},
      {{"third-party"}, R"({"load-type":["third-party"]})"},
      {{"~third-party"}, R"({"load-type":["first-party"]})"},
      {{"third-party", "~third-party"}, R"({"load-type":["first-party"]})"},
      {{"script", "image", "stylesheet", "xmlhttprequest", "script"},
       R"({"resource-type":["script","image","style-sheet","raw","script"]})"},
      {{"domain=a.com|b.com", "domain=c.com"}, R"({"if-domain":["a.com","b.com","c.com"]})"},
      {{"domain=~a.com|~b.com"}, R"({"unless-domain":["a.com","b.com"]})"},
      {{"domain=a.com=b.com|c.com"}, R"({"if-domain":["a.com"]})"},
      {{"domain=Example.COM|~ADS.example.com"}, R"({"if-domain":["example.com"],"unless-domain":["ads.example.com"]})",
       "Options contain domain and ~domain", R"(["domain=Example.COM|~ADS.example.com"])"},
      {{"domain=~Example.COM"}, R"({"unless-domain":["example.com"]})"},
      {{"domain=*.example.com"}, R"({"if-domain":["*.example.com"]})"},
      {{"popup"}, "{}", "Unsupported option(s)", R"(["popup"])"},
      {{"script", "popup"}, R"({"resource-type":["script"]})", "Unsupported option(s)", R"(["script", "popup"])"},
      {{"Script"}, "{}", "Unsupported option(s)", R"(["Script"])"},
      {{" script"}, "{}", "Unsupported option(s)", R"([" script"])"},
      {{"", ""}, "{}", "Unsupported option(s)", R"(["", ""])"},
      {{"domain=\xC3\xA9.com"}, "{}", "Options contain non-ASCII", "[\"domain=\xC3\xA9.com\"]"},
      {{"domain=a.com|\xC3\xA9.com"}, R"({"if-domain":["a.com"]})", "Options contain non-ASCII",
       "[\"domain=a.com|\xC3\xA9.com\"]"},
      {{"domain="}, R"({"if-domain":[""]})", "Options contain an empty domain", R"(["domain="])"},
      {{"domain=a.com|"}, R"({"if-domain":["a.com",""]})", "Options contain an empty domain", R"(["domain=a.com|"])"},
      {{"domain=~"}, R"({"unless-domain":[""]})", "Options contain an empty domain", R"(["domain=~"])"},
      {{"domain=a.com||b.com"}, R"({"if-domain":["a.com","","b.com"]})", "Options contain an empty domain",
       R"(["domain=a.com||b.com"])"},
      // A refusal the options would get anyway comes first.
      {{"domain=", "popup"}, R"({"if-domain":[""]})", "Unsupported option(s)", R"(["domain=", "popup"])"},
      {{"domain=|\xC3\xA9"}, R"({"if-domain":[""]})", "Options contain non-ASCII", "[\"domain=|\xC3\xA9\"]"},
      // The list is printed as the platform prints an array of strings.
      {{"a\"b", "c\\d", "it's", "\x01\t\x7F"}, "{}", "Unsupported option(s)",
       R"(["a\"b", "c\\d", "it\'s", "\u{01}\t\u{7F}"])"},
  };
  for (const OptionsCase& c : cases) {
    // Printed in each failure message, because the loop shares its assertions among all rows and
    // the line number alone would not tell which row failed.
    const std::string shown = ::testing::PrintToString(c.options);
    // Made anew for each row, as parseOptions adds to whatever the entry already holds.
    ELBlockerEntry entry;
    std::optional<ELParserError> error;
    try {
      ELOptionParser::parseOptions(c.options, entry);
    } catch (const ELParserError& thrown) {
      // Copied out of the handler so that the checks below are the same for both outcomes.
      error = thrown;
    }
    EXPECT_EQ(entry.trigger.toDictionary(), json::parse(c.trigger)) << shown;
    if (c.message) {
      // ASSERT rather than EXPECT, since the next lines dereference the optional.
      ASSERT_TRUE(error.has_value()) << shown;
      EXPECT_EQ(error->message(), c.message) << shown;
      EXPECT_EQ(error->input(), c.input) << shown;
    } else {
      // The streamed text is evaluated only if the expectation fails, which is when `error` holds
      // a value.
      EXPECT_FALSE(error.has_value()) << shown << ": " << error->message();
    }
  }
}

}  // namespace
}  // namespace brenvik
