/*
 * Checks that dictionaries and arrays come back from a file as they went in, and that a missing,
 * corrupt or partly damaged file gives an empty or reduced value with exactly the expected log
 * text. The tests share one path inside the fixture's directory. They put content there through
 * the writers under test or as raw bytes, then read it back while stderr is captured. Raw bytes
 * are spelled out or come from the JSON library's encoder, so the reader can be given input that
 * is cut short, too deep or not text.
 */
#include "platform/foundation/DictionaryFile.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/internal/Cbor.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace foundation {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class DictionaryFileTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / "store"; }

  // Uses the library's encoder directly, which copies the bytes of a string without checking them,
  // so a case can hold text that is not valid UTF-8.
  std::string encoded(const json& value) const {
    std::vector<std::uint8_t> bytes = json::to_cbor(value);
    return std::string(bytes.begin(), bytes.end());
  }

  // Reads `bytes` back as a stored dictionary, returning it and what was logged.
  std::pair<json, std::string> readBack(const std::string& bytes) const {
    // An ASSERT macro returns without a value and so cannot stand in a function that returns one;
    // EXPECT records the failure and goes on.
    EXPECT_TRUE(writeFile(file(), bytes));
    ::testing::internal::CaptureStderr();
    // The read must finish before GetCapturedStderr ends the capture, hence the separate
    // statement. Captures cannot overlap, so each one has to be collected before the next starts.
    json read = readDictionaryFile(file(), "test");
    return {read, ::testing::internal::GetCapturedStderr()};
  }

  testing::TemporaryDirectory dir_;
};

TEST_F(DictionaryFileTest, KeepsEveryKindExactly) {
  // The values sit at the edges of what has to be kept: both ends of the 64-bit integers, a text
  // of 70,000 characters whose length does not fit 16 bits, and a byte string of 300 whose length
  // does not fit 8.
  const json dictionary = {
      {"bool", false},
      {"negative", std::numeric_limits<std::int64_t>::min()},
      {"unsigned", std::numeric_limits<std::uint64_t>::max()},
      {"float", 12.9f},
      {"double", 0.1},
      {"text", std::string(70'000, 'x')},
      {"data", json::binary(std::vector<std::uint8_t>(300, 0xff))},
      {"nested", {{"array", {1, "two", nullptr, json::binary({0})}}, {"empty", json::object()}}},
  };
  ASSERT_TRUE(writeDictionaryFile(file(), dictionary));
  // readBack writes the same bytes again, which changes nothing in the file but lets the read run
  // under its capture.
  auto [read, log] = readBack(*readFile(file()));
  EXPECT_EQ(read, dictionary);
  // Equality in the JSON library converts between number kinds, so 1 equals 1.0; the comparison
  // above would miss a changed kind, and these checks catch it.
  EXPECT_TRUE(read["double"].is_number_float());
  EXPECT_TRUE(read["negative"].is_number_integer());
  EXPECT_TRUE(read["data"].is_binary());
  EXPECT_EQ(log, "");
}

TEST_F(DictionaryFileTest, MissingFileIsEmptyWithoutALogLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(readDictionaryFile(file(), "test"), json::object());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DictionaryFileTest, CorruptFilesAreEmptyWithOneLogLineThatSaysWhy) {
  // Keys are encoded in sorted order, so the last byte is the 2 that ends "list". Cutting it off
  // leaves an array that announces two items and holds one.
  const std::string valid = encoded({{"key", "value"}, {"list", {1, 2}}});
  // One key holding a million arrays, each inside the last. The item is complete, so it has to be
  // refused for its depth, and without exhausting the stack.
  std::string deeplyNested = "\xa1\x61k" + std::string(1'000'000, '\x81') + "\x01";
  const std::string notText = "\xff\xfe";
  const std::string malformed = "not one well-formed CBOR item";
  const std::string invalidText = "text that is not valid UTF-8";
  // The case just beyond the limit puts kMaxCborDepth arrays inside the outer dictionary, which
  // adds the one level too many.
  const std::string tooDeep = "CBOR nesting deeper than " + std::to_string(internal::kMaxCborDepth) + " levels";
  const struct {
    const char* name;
    // A plain literal fills this up to its first zero byte, so a case that needs a zero has to
    // build its string with an explicit length.
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"text", "not a store", malformed},
      {"empty", "", malformed},
      {"truncated", valid.substr(0, valid.size() - 1), malformed},
      {"trailing bytes", valid + "x", malformed},
      {"an array", encoded(json::array({1})), "not a dictionary"},
      {"a count beyond the end", "\xbb\xff\xff\xff\xff\xff\xff\xff\xff", malformed},
      {"nesting beyond the limit", "\xa1\x61k" + std::string(internal::kMaxCborDepth, '\x81') + "\x01", tooDeep},
      {"hostile nesting", deeplyNested, tooDeep},
      {"hostile indefinite nesting", std::string(1'000'000, '\x9f'), malformed},
      {"a value that is not text", "\xa1\x61k\x62\xff\xfe", invalidText},
      {"a key that is not text", "\xa1\x62\xff\xfe\x01", invalidText},
      {"text cut inside a character", encoded({{"k", "\xe6\x96"}}), invalidText},
      {"an overlong form", encoded({{"k", "\xc0\xaf"}}), invalidText},
      {"a surrogate", encoded({{"k", "\xed\xa0\x80"}}), invalidText},
      {"deep inside", encoded({{"a", {{"b", json::array({"ok", notText})}}}}), invalidText},
      {"a key deep inside", encoded({{"a", json::array({json{{notText, 1}}})}}), invalidText},
      {"in pieces", "\xa1\x61k\x7f\x61\x61\x61\xff\xff", invalidText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [read, log] = readBack(c.bytes);
    EXPECT_EQ(read, json::object());
    // Compares the whole log, so a second line fails the case as surely as a wrong reason.
    EXPECT_EQ(log, "corrupt test file " + file().string() + ", starting empty (" + c.reason + ")\n");
  }
}

// A store of items in one list loses only the damaged item, not the list.
TEST_F(DictionaryFileTest, TheEntriesOfNamedCollectionsAreWeighedOneByOne) {
  const std::string bad = "\xff";
  // "whole" is not passed as a collection below, so its one bad item costs the entire entry.
  // "kept" is passed but holds plain text, and "missing" is not in the file; neither may cause a
  // log line.
  ASSERT_TRUE(writeDictionaryFile(file(), {{"list", json::array({"a", {{"k", bad}}, "c"})},
                                           {"map", {{"good", 1}, {bad, 2}, {"text", bad}}},
                                           {"whole", json::array({"a", bad})},
                                           {"kept", "é"}}));
  ::testing::internal::CaptureStderr();
  const json read = readDictionaryFileKeepingSoundEntries(file(), "test", {"list", "map", "kept", "missing"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Damaged items are taken out and the rest close up: "c" moves from index 2 to 1, while the log
  // still names the lost item by its stored index, list[1].
  EXPECT_EQ(read, (json{{"list", {"a", "c"}}, {"map", {{"good", 1}}}, {"kept", "é"}}));
  const std::string line =
      " in test file " + file().string() + " (text that is not valid UTF-8), reading it as absent\n";
  // The lines follow key order, in which "text" sorts before the byte 0xff. The undecodable key is
  // shown as the replacement character, so the log itself stays valid UTF-8.
  EXPECT_EQ(log, "damaged entry \"list[1]\"" + line + "damaged entry \"map/text\"" + line +
                     "damaged entry \"map/\xEF\xBF\xBD\"" + line + "damaged entry \"whole\"" + line);
}

TEST_F(DictionaryFileTest, AnArrayFileKeepsAnArrayAndTakesNothingElse) {
  const json array = {{{"id", "tap"}, {"ts", 1}}, "two", json::binary({7})};
  ASSERT_TRUE(writeArrayFile(file(), array));
  ::testing::internal::CaptureStderr();
  // Both reads share one capture: neither a good array nor a missing file may log.
  EXPECT_EQ(readArrayFile(file(), "test"), array);
  EXPECT_EQ(readArrayFile(dir_ / "missing", "test"), json::array());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // The empty object is included because it must be refused with a log line, not taken for an
  // empty array.
  for (const json& wrongKind : {json::object(), json{{"a", 1}}, json("text")}) {
    SCOPED_TRACE(wrongKind.dump());
    ASSERT_TRUE(writeFile(file(), encoded(wrongKind)));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(readArrayFile(file(), "test"), json::array());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "corrupt test file " + file().string() + ", starting empty (not an array)\n");
  }
}

TEST_F(DictionaryFileTest, ArbitraryBytesNeverCrash) {
  const std::string valid = encoded({{"a", {{"b", {1.5, "c", json::binary({1, 2})}}}}, {"d", true}});
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  ::testing::internal::CaptureStderr();
  for (int round = 0; round < 500; ++round) {
    std::string bytes = valid;
    // Rounds 0 to 3 overwrite 1 to 4 bytes, then the pattern repeats. Positions may coincide and a
    // byte may get its old value, so fewer may really change.
    for (int flips = 1 + round % 4; flips > 0; --flips) {
      bytes[random() % bytes.size()] = static_cast<char>(random());
    }
    // The length runs from 0 to 63, so an empty file can come up too.
    std::string noise(random() % 64, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    for (const std::string& candidate : {bytes, noise}) {
      ASSERT_TRUE(writeFile(file(), candidate));
      // A changed file may still decode to some dictionary, so the contents cannot be foretold;
      // just the kind of the result is fixed.
      EXPECT_TRUE(readDictionaryFile(file(), "test").is_object());
    }
  }
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace foundation
