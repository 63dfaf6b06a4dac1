/*
 * Tests the scanner on hand-written arrays, on broken texts, on very deep nesting and on random
 * mutations of a rule list. The sink joins the chunks it gets, so the tests compare the complete
 * output and do not depend on where chunks are cut. In the mutation test the platform's JSON
 * parser decides which texts count as valid.
 */
#include "Brenvik/Util/JsonArrayScanner.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/JSONSerialization.h"

namespace brenvik {
namespace {

class StringSink : public JsonChunkSink {
 public:
  void write(std::string_view chunk) override { text.append(chunk); }
  std::string text;
};

struct Scan {
  std::optional<size_t> count;
  std::string elements;
};

// Returns both results of one scan. When the count is missing, the elements may hold the part
// written before the error.
Scan scan(std::string_view text) {
  StringSink sink;
  std::optional<size_t> count = scanJsonArray(text, &sink);
  return {count, sink.text};
}

TEST(JsonArrayScannerTest, ValidArrays) {
  struct Case {
    std::string text;
    size_t count;
    std::string elements;
  };
  const std::vector<Case> cases = {
      {"[]", 0, ""},
      {" \n[ \t]\r\n", 0, ""},
      {"[1]", 1, "1"},
      {"[1, 2 ,3]", 3, "1,2,3"},
      {"[{\"a\" : [ 1 , {} ] , \"b\":\"x y\"}]", 1, "{\"a\":[1,{}],\"b\":\"x y\"}"},
      {"[\n  {\n    \"trigger\": {\"url-filter\": \".*\"},\n    \"action\": {\"type\": \"block\"}\n  }\n]",
       1, "{\"trigger\":{\"url-filter\":\".*\"},\"action\":{\"type\":\"block\"}}"},
      {"[[],[[]],{}]", 3, "[],[[]],{}"},
      {"[true,false,null]", 3, "true,false,null"},
      {"[-0,0.5,1e10,-2.5E-3,12]", 5, "-0,0.5,1e10,-2.5E-3,12"},
      {"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"]", 1,
       "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\""},
      {"[\"h\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"]", 1, "\"h\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\""},
      {"\xEF\xBB\xBF[1]", 1, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Scan result = scan(c.text);
    ASSERT_EQ(result.count, c.count);
    EXPECT_EQ(result.elements, c.elements);
    // A second scan without a sink must reach the same count.
    EXPECT_EQ(scanJsonArray(c.text), c.count);
  }
}

TEST(JsonArrayScannerTest, RefusedTexts) {
  // Covers wrong top-level values, misplaced commas and brackets, bad escapes, bad numbers,
  // misspelt literals and malformed UTF-8. The explicit length of 4 keeps the trailing NUL byte in
  // its case, which must be refused like other trailing text.
  const std::vector<std::string> cases = {
      "",
      "   ",
      "{}",
      "\"[1]\"",
      "1",
      "null",
      "[",
      "[1",
      "[1,]",
      "[,1]",
      "[1 2]",
      "[1]]",
      "[1] x",
      "[{]",
      "[{\"a\"}]",
      "[{\"a\":}]",
      "[{\"a\":1,}]",
      "[{1:2}]",
      "[{\"a\" 1}]",
      "[\"abc]",
      "[\"a\nb\"]",
      "[\"\\x\"]",
      "[\"\\u12\"]",
      "[\"\\ud800\"]",
      "[\"\\udc00\"]",
      "[\"\\ud800\\u0041\"]",
      "[01]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[+1]",
      "[-]",
      "[tru]",
      "[nul]",
      "[True]",
      "[\"\xC3\"]",
      "[\"\xC0\xAF\"]",
      "[\"\xE0\x80\xAF\"]",
      "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"\xFF\"]",
      std::string("[1]\0", 4),
      "[1]\xEF\xBB\xBF",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(scanJsonArray(text), std::nullopt);
  }
}

TEST(JsonArrayScannerTest, DeepNestingNeedsNoRecursion) {
  // With the outer array this makes 200001 open levels, yet the count is 1 because only the
  // outermost element is counted.
  const size_t depth = 200000;
  std::string text = "[" + std::string(depth, '[') + std::string(depth, ']') + "]";
  EXPECT_EQ(scanJsonArray(text), 1u);
  // Without its last bracket the top-level array never closes, so the text is refused only at its
  // very end.
  EXPECT_EQ(scanJsonArray(text.substr(0, text.size() - 1)), std::nullopt);
}

// Mutated rule texts: the scanner must agree with the platform's parser on what is a valid array,
// on the element count, and the compact elements must parse to the same values. (No exponents: the
// parser also refuses numbers beyond double range, which the scanner passes through.)
TEST(JsonArrayScannerTest, AgreesWithFullParserOnMutatedTexts) {
  // A valid array of four elements, two objects, an empty array and an empty object, with escapes,
  // a surrogate pair, raw UTF-8, literals and whitespace for the edits to damage.
  const std::string seed =
      "[ {\"trigger\": {\"url-filter\": \"^https?://ads\\\\.example\\\\.com/\", \"if-domain\": "
      "[\"*example.org\"]}, \"action\": {\"type\": \"block\"}},\n {\"n\": -12.5, \"ok\": true, "
      "\"none\": null, \"s\": \"\\u00e9\\ud83d\\ude00 \xC3\xA9\"}, [], {} ]";
  // Structural characters, digits, letters of the literals and loose UTF-8 bytes. The letter e is
  // left out, so no edit can insert an exponent.
  const std::string alphabet = "[]{}\":,\\ \n0123456789-+.trufalsn\xC3\xA9\x80\xFF";
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 20000; ++round) {
    std::string text = seed;
    // One to three edits keep many texts close to valid, where the two parsers are most likely to
    // differ.
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, so an insertion can append. Erasing or replacing there
      // does nothing.
      const size_t at = random() % (text.size() + 1);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, c);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
          break;
      }
    }
    // The platform's parser runs optimised in its library; a parse compiled here would not.
    const foundation::Result<nlohmann::json> parsed =
        foundation::JSONSerialization::JSONObjectWithData(text, foundation::JSONReadingOptions::fragmentsAllowed);
    // Fragments are allowed, so a bare number or object parses too; the array check is what
    // matches the scanner's rule.
    const bool parserAccepts = parsed && parsed.value().is_array();
    Scan result = scan(text);
    ASSERT_EQ(result.count.has_value(), parserAccepts) << text;
    // For a refused text only the refusal is compared, as there are no values to check.
    if (!parserAccepts) continue;
    ASSERT_EQ(*result.count, parsed.value().size()) << text;
    // The sink receives the elements without the outer brackets, so they are put back before
    // parsing.
    EXPECT_EQ(foundation::JSONSerialization::JSONObjectWithData("[" + result.elements + "]").value(), parsed.value())
        << text;
  }
}

}  // namespace
}  // namespace brenvik
