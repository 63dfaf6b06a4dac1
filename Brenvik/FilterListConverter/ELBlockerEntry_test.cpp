/*
 * Checks that a content-blocker rule comes out alike by each route: as a dictionary, as the text
 * of one rule, as an array, and as batches spliced into a stream. Dictionaries are compared with
 * literal JSON first, then serve as the reference for the text, which must equal what the
 * platform's writer makes of them. The text of a whole list is in turn the reference for the
 * batches. The failure tests use the byte 0xFF, which can't occur in UTF-8.
 */
#include "Brenvik/FilterListConverter/ELBlockerEntry.h"

#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.h"

namespace brenvik {
namespace {

using nlohmann::json;

TEST(ELBlockerEntryToDictionary, WritesOnlyPresentFieldsWithSafariKeys) {
  ELBlockerEntry entry;
  entry.trigger.urlFilter = ".*ads.*";
  EXPECT_EQ(entry.trigger.toDictionary(), json::parse(R"({"url-filter":".*ads.*"})"));
  // An action without fields gives an empty object, not null.
  EXPECT_EQ(entry.action.toDictionary(), json::object());

  // False is a present value and must be written; a test of the value instead of its presence
  // would lose the key.
  entry.trigger.urlFilterIsCaseSensitive = false;
  entry.trigger.resourceType = {"script", "raw"};
  entry.trigger.loadType = {"first-party"};
  entry.trigger.ifDomain = {"a.com"};
  entry.trigger.unlessDomain = {"b.com"};
  entry.action.type = "CssDisplayNone";
  entry.action.selector = ".ad";
  EXPECT_EQ(entry.toDictionary(), json::parse(R"({
    "trigger": {"url-filter": ".*ads.*", "url-filter-is-case-sensitive": false,
                "resource-type": ["script", "raw"], "load-type": ["first-party"],
                "if-domain": ["a.com"], "unless-domain": ["b.com"]},
    "action": {"type": "css-display-none", "selector": ".ad"}})"));
}

// A hyphen needs a lower-case letter directly before a capital. "makeHTTPS" has one such place,
// "ABC" has none, and the digit in "a1B" keeps the letters apart. An empty type is still present,
// so it is written as empty text.
TEST(ELBlockerEntryToDictionary, HyphenatesAndLowerCasesTheActionType) {
  const struct {
    const char* type;
    const char* written;
  } cases[] = {
      {"Block", "block"},
      {"CssDisplayNone", "css-display-none"},
      {"IgnorePreviousRules", "ignore-previous-rules"},
      {"makeHTTPS", "make-https"},
      {"aBcD", "a-bc-d"},
      {"ABC", "abc"},
      {"a1B", "a1b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    ELBlockerEntry::Action action;
    action.type = c.type;
    EXPECT_EQ(action.toDictionary()["type"], c.written) << c.type;
  }
}

TEST(ELBlockerEntryToJSONString, WritesCompactOrPrettyText) {
  ELBlockerEntry entry;
  entry.trigger.urlFilter = "^https://a";
  entry.action.type = "Block";
  // Slashes are expected as \/ in the text, as the platform's writer escapes them.
  EXPECT_EQ(entry.toJSONString(false).value(),
            R"({"action":{"type":"block"},"trigger":{"url-filter":"^https:\/\/a"}})");

  EXPECT_EQ(toJSONString({entry, entry}, false).value(),
            R"([{"action":{"type":"block"},"trigger":{"url-filter":"^https:\/\/a"}},)"
            R"({"action":{"type":"block"},"trigger":{"url-filter":"^https:\/\/a"}}])");
  // The pretty layout indents by two spaces and puts a space on both sides of the colon.
  EXPECT_EQ(toJSONString({entry}, true).value(),
            "[\n"
            "  {\n"
            "    \"action\" : {\n"
            "      \"type\" : \"block\"\n"
            "    },\n"
            "    \"trigger\" : {\n"
            "      \"url-filter\" : \"^https:\\/\\/a\"\n"
            "    }\n"
            "  }\n"
            "]");
  EXPECT_EQ(toJSONString({}, false).value(), "[]");
}

TEST(ELBlockerEntryToJSONString, WritesWhatThePlatformWriterMakesOfTheDictionaries) {
  // The fourth entry stays empty, which covers a rule whose action and trigger are both empty
  // objects.
  std::vector<ELBlockerEntry> entries(4);
  // Mixes characters with a short escape (quote, backslash, slash, tab), control characters
  // without one, and 0x7F, which JSON doesn't require to be escaped.
  entries[0].trigger.urlFilter = "^https://a\\.b/\"q\"\t\x01\x1F\x7F";
  entries[0].trigger.urlFilterIsCaseSensitive = true;
  entries[0].trigger.resourceType = {"script", "style-sheet"};
  entries[0].trigger.loadType = {"third-party"};
  entries[0].trigger.ifDomain = {"a.com", "*.b.org"};
  entries[0].action.type = "CssDisplayNone";
  // Ends in a two-byte and a three-byte character; the second is U+2028, a line separator that
  // some writers escape.
  entries[0].action.selector = "a[href^=\"/x\"] > \xC3\xA9\xE2\x80\xA8";
  // The vector is spelled out because assigning {} would empty the optional. A present but empty
  // list has to be written as [], not left out.
  entries[1].trigger.unlessDomain = std::vector<std::string>{};
  entries[1].trigger.resourceType = std::vector<std::string>{""};
  entries[1].trigger.urlFilterIsCaseSensitive = false;
  entries[2].action.selector = "\b\f\n\r";
  for (bool pretty : {false, true}) {
    nlohmann::json dictionaries = nlohmann::json::array();
    for (const ELBlockerEntry& entry : entries) {
      dictionaries.push_back(entry.toDictionary());
      auto platform = foundation::JSONSerialization::dataWithJSONObject(
          entry.toDictionary(), pretty ? foundation::JSONWritingOptions::prettyPrinted : foundation::JSONWritingOptions::none);
      // Single rules are compared as well as the array below, since nesting changes the
      // indentation of the pretty text.
      EXPECT_EQ(entry.toJSONString(pretty).value(), platform.value());
    }
    auto platform = foundation::JSONSerialization::dataWithJSONObject(
        dictionaries, pretty ? foundation::JSONWritingOptions::prettyPrinted : foundation::JSONWritingOptions::none);
    EXPECT_EQ(toJSONString(entries, pretty).value(), platform.value());
  }
}

TEST(ELBlockerEntryToJSONString, ReportsTextThatIsNotUtf8) {
  ELBlockerEntry entry;
  entry.trigger.urlFilter = ".*";
  entry.action.type = "CssDisplayNone";
  entry.action.selector = ".a\xFF";
  // One bad string fails the single rule and also the list that contains it.
  EXPECT_FALSE(entry.toJSONString(false).ok());
  EXPECT_FALSE(toJSONString({entry}, true).ok());
}

// Rules written in batches (as on other threads) and added to a stream make the same text as rules
// added one by one, whatever the split.
TEST(ELBlockerEntryJSONBatch, AddedToAStreamWritesWhatToJSONStringWrites) {
  std::vector<ELBlockerEntry> entries(5);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].trigger.urlFilter = "^https://a" + std::to_string(i) + "\\.b";
    entries[i].action.type = "Block";
  }
  // Makes the middle rule differ in shape, so that rules in the wrong order or of the wrong length
  // show up.
  entries[2].trigger.ifDomain = {"a.com", "b.org"};
  // Each split lists the runs added in turn: a batch of that many rules, or (0) one rule alone.
  const std::vector<std::vector<int>> splits = {
      {5}, {2, 0, 2}, {0, 0, 0, 0, 0}, {0, 4}, {3, 2}, {1, 1, 1, 1, 1},
  };
  for (bool pretty : {false, true}) {
    for (const std::vector<int>& split : splits) {
      std::string text;
      ELRulesJSONStream stream(pretty, [&text](std::string_view piece) {
        text.append(piece);
        return foundation::Result<void>();
      });
      ELRulesJSONBatch batch(pretty);
      // The empty batch comes before any rule, so it must not count as the array's first;
      // otherwise the text would begin with "[,".
      ASSERT_TRUE(stream.add(batch).ok());  // an empty batch adds nothing
      size_t next = 0;
      // Each split adds up to five rules. {2, 0, 2} adds rules 0 and 1 as a batch, rule 2 alone,
      // then rules 3 and 4 as a batch, which covers the separator on both sides of a splice.
      for (int run : split) {
        if (run == 0) {
          ASSERT_TRUE(stream.add(entries[next++]).ok());
          continue;
        }
        // One batch serves all runs, so a rule left over from the run before would appear twice in
        // the text.
        batch.clear();
        for (int i = 0; i < run; ++i) ASSERT_TRUE(batch.add(entries[next++]));
        EXPECT_EQ(batch.size(), static_cast<size_t>(run));
        ASSERT_TRUE(stream.add(batch).ok());
      }
      ASSERT_TRUE(stream.finish().ok());
      EXPECT_EQ(text, toJSONString(entries, pretty).value()) << ::testing::PrintToString(split) << pretty;
    }
  }
}

TEST(ELBlockerEntryJSONBatch, KeepsTheRulesBeforeOneThatIsNotUtf8AndFailsTheStream) {
  ELBlockerEntry good;
  good.trigger.urlFilter = ".*a.*";
  good.action.type = "Block";
  ELBlockerEntry bad = good;
  // The selector is written before the type, so the rule fails with part of its text already in
  // the batch.
  bad.action.selector = ".a\xFF";

  ELRulesJSONBatch batch(false);
  EXPECT_TRUE(batch.add(good));
  EXPECT_FALSE(batch.add(bad));
  EXPECT_FALSE(batch.add(good));  // nothing after a failure, as in a stream
  EXPECT_EQ(batch.size(), 1u);

  std::string text;
  ELRulesJSONStream stream(false, [&text](std::string_view piece) {
    text.append(piece);
    return foundation::Result<void>();
  });
  EXPECT_FALSE(stream.add(batch).ok());
  EXPECT_FALSE(stream.finish().ok());
  // The good rule has reached the sink, without a trace of the bad one. The closing bracket is
  // absent because finish() returns the earlier error before it closes the array.
  EXPECT_EQ(text, R"([{"action":{"type":"block"},"trigger":{"url-filter":".*a.*"}})");

  // Clearing also lifts the failure, so the batch takes rules again and counts from zero.
  batch.clear();
  EXPECT_TRUE(batch.add(good));
  EXPECT_EQ(batch.size(), 1u);
}

}  // namespace
}  // namespace brenvik
