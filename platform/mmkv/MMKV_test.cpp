/*
 * Exercises the store through its public calls and by writing damaged files in its place. The
 * usual pattern is to change values through one store object, drop it, and check what a new object
 * reads from the same file. Dropping it matters, because a store that is still held is handed out
 * again and nothing is read from disk. The fixture gives each test its own temporary directory,
 * and reopen also returns what was logged during loading, so that silence can be checked as well
 * as warnings.
 */
#include "platform/mmkv/MMKV.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/testing/FileSizeLimit.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace mmkv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// An archivable record: a class tag, then the domains, one per line.
struct DomainList {
  std::vector<std::string> data;

  std::string toArchive() const {
    std::string bytes = "DomainList\n";
    // The last domain ends with a line break too, so an empty list is the tag alone. A domain must
    // not contain a line break itself, since reading would split it in two.
    for (const std::string& domain : data) bytes += domain + "\n";
    return bytes;
  }
  static std::optional<DomainList> fromArchive(std::string_view bytes) {
    constexpr std::string_view kTag = "DomainList\n";
    // Bytes stored by something else are refused here, since the store itself knows only that they
    // are data.
    if (!bytes.starts_with(kTag)) return std::nullopt;
    bytes.remove_prefix(kTag.size());
    DomainList list;
    // Each turn takes the text up to a line break and drops one byte more than its length:
    // "example.com" has 11 bytes, so 12 go. Text after the last break would be ignored.
    for (size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      list.data.emplace_back(bytes.substr(0, end));
    }
    return list;
  }
};

class MMKVTest : public ::testing::Test {
 protected:
  std::shared_ptr<MMKV> open() const { return MMKV::mmkvWithID("Brenvik", library_.path()); }

  // A relaunch: a new store object reading the file, with what it logged.
  std::pair<std::shared_ptr<MMKV>, std::string> reopen() const {
    ::testing::internal::CaptureStderr();
    // Callers must have let go of their store first; otherwise this gives the same object back and
    // the captured log is empty because nothing was loaded.
    std::shared_ptr<MMKV> store = open();
    return {store, ::testing::internal::GetCapturedStderr()};
  }

  std::filesystem::path file() const { return library_ / "Brenvik"; }
  size_t fileSize() const { return std::filesystem::file_size(file()); }

  foundation::testing::TemporaryDirectory library_;
};

TEST_F(MMKVTest, MissingKeysGiveTheDefaultsPassed) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  // Both defaults are tried on the same missing key, so a fixed answer could not pass.
  EXPECT_FALSE(store->getBoolForKey("block_ads", false));
  EXPECT_TRUE(store->getBoolForKey("block_ads", true));
  EXPECT_EQ(store->getFloatForKey("block_ads.json_count", 5), 5);
  EXPECT_EQ(store->getStringForKey("previousVersion"), std::nullopt);
  // The key is missing, so the empty result comes back without fromArchive being called.
  EXPECT_FALSE(store->getObjectOfClass<DomainList>("whiteListData").has_value());
  // Reading with a default must not create the key.
  EXPECT_FALSE(store->containsKey("block_ads"));
}

TEST_F(MMKVTest, ValuesSurviveARelaunch) {
  {
    // The inner scope ends the only handle, so the open below it has to read the file.
    auto store = open();
    EXPECT_TRUE(store->setBool(true, "block_ads"));
    EXPECT_TRUE(store->setFloat(12.9f, "block_ads.json_count"));
    EXPECT_TRUE(store->setString("3.2.0", "previousVersion"));
    EXPECT_TRUE(store->setObject(DomainList{{"example.com", "中文.cn"}}, "whiteListData"));
  }
  auto store = open();
  EXPECT_TRUE(store->getBoolForKey("block_ads", false));
  // Exact comparison is right here, because the float's bits are stored and not a decimal text.
  EXPECT_EQ(store->getFloatForKey("block_ads.json_count", 0), 12.9f);
  EXPECT_EQ(store->getStringForKey("previousVersion"), "3.2.0");
  EXPECT_THAT(store->getObjectOfClass<DomainList>("whiteListData")->data, ElementsAre("example.com", "中文.cn"));
  EXPECT_TRUE(store->containsKey("whiteListData"));
}

TEST_F(MMKVTest, AValueOfAnotherKindReadsAsMissing) {
  auto store = open();
  store->setString("text", "key");
  EXPECT_TRUE(store->getBoolForKey("key", true));
  EXPECT_EQ(store->getFloatForKey("key", 1.5f), 1.5f);
  EXPECT_FALSE(store->getObjectOfClass<DomainList>("key").has_value());
  // Now the kind matches and the bytes reach fromArchive, which refuses them for lack of the tag.
  // With the text above, the kind alone already made the object missing.
  store->setData("not a domain list", "key");
  EXPECT_FALSE(store->getObjectOfClass<DomainList>("key").has_value());
  EXPECT_EQ(store->getStringForKey("key"), std::nullopt);
}

TEST_F(MMKVTest, RemovalLastsAcrossARelaunch) {
  // Each handle is a temporary that dies at the end of its statement, so each of these lines works
  // on a store freshly read from disk.
  open()->setBool(true, "block_blackList");
  open()->removeValueForKey("block_blackList");
  EXPECT_FALSE(open()->containsKey("block_blackList"));
}

TEST_F(MMKVTest, OneInstancePerIdentifierAndDirectory) {
  auto store = open();
  // The directory is spelled differently but resolves to the same path, so the registry finds the
  // store already held.
  EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "."), store);
  EXPECT_NE(MMKV::mmkvWithID("Other", library_.path()), store);
  foundation::testing::TemporaryDirectory elsewhere;
  // The same identifier in another directory is another file, hence another store.
  EXPECT_NE(MMKV::mmkvWithID("Brenvik", elsewhere.path()), store);
}

TEST_F(MMKVTest, StoresThatCannotBeCreated) {
  // A regular file stands where the directory should be, both as the root itself and as a parent
  // of it.
  ASSERT_TRUE(foundation::writeFile(library_ / "file", "x"));
  EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "file"), nullptr);
  EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "file/below"), nullptr);
  for (const char* id : {"", "a/b", "..", ".hidden"}) {
    EXPECT_EQ(MMKV::mmkvWithID(id, library_.path()), nullptr) << id;
  }
  if (::geteuid() != 0) {  // permissions do not bind root
    ASSERT_TRUE(foundation::createDirectory(library_ / "readOnly"));
    // The directory can be listed and entered but not written, which the access check in
    // mmkvWithID refuses.
    std::filesystem::permissions(library_ / "readOnly", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "readOnly"), nullptr);
  }
}

TEST_F(MMKVTest, CorruptFileStartsEmptyWithALogLine) {
  open()->setBool(true, "written_once");
  // Five of the header's eight bytes.
  const std::string headerCutShort = foundation::readFile(file())->substr(0, 5);
  // None of these starts with the whole header, so parseLog gives nothing. An empty file counts as
  // corrupt too, unlike a missing one.
  for (const std::string& contents : {std::string("\x83garbage"), std::string(), headerCutShort}) {
    SCOPED_TRACE(::testing::PrintToString(contents));
    ASSERT_TRUE(foundation::writeFile(file(), contents));
    auto [store, logged] = reopen();
    EXPECT_THAT(logged, HasSubstr("corrupt MMKV file"));
    EXPECT_FALSE(store->containsKey("written_once"));
    // Loading left the log closed, so this change replaces the corrupt file, and the next load has
    // nothing to report.
    EXPECT_TRUE(store->setBool(true, "block_ads"));
    store.reset();
    std::tie(store, logged) = reopen();
    EXPECT_TRUE(store->getBoolForKey("block_ads", false));
    EXPECT_THAT(logged, IsEmpty());
  }
}

// A crash part-way through writing a change leaves the start of its record at the end of the file.
TEST_F(MMKVTest, TornLastChangeIsDroppedAndEverythingBeforeKept) {
  auto store = open();
  store->setBool(true, "block_ads");
  store->setString("3.2.0", "previousVersion");
  // Changes are appended, so the size before and after the last one marks where its record begins
  // and ends.
  const size_t lastStart = fileSize();
  store->setObject(DomainList{{"example.com"}}, "whiteListData");
  const size_t lastEnd = fileSize();
  store.reset();
  const std::string whole = *foundation::readFile(file());

  // The cuts fall in the length, in the checksum, in the key length and one byte before the end.
  // The first two leave fewer than the 8 bytes of a record prefix; the other two leave a prefix
  // that announces more bytes than follow.
  for (size_t cut : {lastStart + 1, lastStart + 7, lastStart + 12, lastEnd - 1}) {
    SCOPED_TRACE(cut - lastStart);
    ASSERT_TRUE(foundation::writeFile(file(), whole.substr(0, cut)));
    // This store hides the outer one, which was released before the file was first overwritten.
    auto [store, logged] = reopen();
    EXPECT_THAT(logged, HasSubstr("damaged end of MMKV file"));
    EXPECT_TRUE(store->getBoolForKey("block_ads", false));
    EXPECT_EQ(store->getStringForKey("previousVersion"), "3.2.0");
    EXPECT_FALSE(store->containsKey("whiteListData"));

    // The next change must not land behind the damaged bytes, where reading stops.
    EXPECT_TRUE(store->setFloat(7, "block_ads.json_count"));
    store.reset();
    std::tie(store, logged) = reopen();
    EXPECT_THAT(logged, IsEmpty());
    EXPECT_EQ(store->getFloatForKey("block_ads.json_count", 0), 7);
    EXPECT_EQ(store->getStringForKey("previousVersion"), "3.2.0");
  }
}

TEST_F(MMKVTest, DamagedChangeInTheMiddleKeepsTheChangesBeforeIt) {
  auto store = open();
  store->setString("first value", "first");
  const size_t middleStart = fileSize();
  store->setString("middle value", "middle");
  const size_t middleEnd = fileSize();
  store->setString("last value", "last");
  store.reset();
  const std::string whole = *foundation::readFile(file());

  // Positions across the middle change's record, from its first byte to its last.
  for (size_t position : {middleStart, middleStart + 2, middleStart + 5, middleStart + 9, middleEnd - 1}) {
    SCOPED_TRACE(position - middleStart);
    std::string damaged = whole;
    // Flipping one bit always changes the byte and leaves the file's size and the other records as
    // they were.
    damaged[position] ^= 0x40;
    ASSERT_TRUE(foundation::writeFile(file(), damaged));
    auto [store, logged] = reopen();
    EXPECT_THAT(logged, HasSubstr("damaged end of MMKV file"));
    EXPECT_EQ(store->getStringForKey("first"), "first value");
    EXPECT_FALSE(store->containsKey("middle"));
    // Its record is intact, but parsing stops at the damaged one before it.
    EXPECT_FALSE(store->containsKey("last"));

    EXPECT_TRUE(store->setString("again", "last"));
    store.reset();
    std::tie(store, logged) = reopen();
    EXPECT_THAT(logged, IsEmpty());
    EXPECT_EQ(store->getStringForKey("first"), "first value");
    EXPECT_EQ(store->getStringForKey("last"), "again");
  }
}

TEST_F(MMKVTest, StoredTextThatIsNotUtf8ReadsAsAbsentWithALogLineAndTheNextChangeDropsIt) {
  using internal::encodeRecord;
  using internal::ValueKind;
  // The second case ends with two of the three bytes of 文, the third spells a slash in two bytes,
  // and the fourth encodes U+D800.
  const std::pair<const char*, std::string> cases[] = {
      {"invalid bytes", "\xff\xfe"},
      {"cut inside a character", "3.2\xe6\x96"},
      {"an overlong form", "\xc0\xaf"},
      {"a surrogate", "\xed\xa0\x80"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // The file is put together by hand because setString would refuse these texts. The key
    // "replaced" gets a bad text and then a good one, and "bytes" holds the same bad bytes as
    // data.
    ASSERT_TRUE(foundation::writeFile(file(), std::string(internal::kLogHeader) +
                                                  encodeRecord("block_ads", ValueKind::boolean, "\1") +
                                                  encodeRecord("previousVersion", ValueKind::string, text) +
                                                  encodeRecord("replaced", ValueKind::string, text) +
                                                  encodeRecord("replaced", ValueKind::string, "ok") +
                                                  encodeRecord("region", ValueKind::string, "中文") +
                                                  encodeRecord("bytes", ValueKind::data, text)));
    auto [store, logged] = reopen();
    // Comparing the whole log shows that neither "replaced" nor "bytes" is reported.
    EXPECT_EQ(logged, "damaged value of \"previousVersion\" in MMKV file " + file().string() +
                          " (text that is not valid UTF-8), reading it as absent\n");
    EXPECT_EQ(store->getStringForKey("previousVersion"), std::nullopt);
    EXPECT_FALSE(store->containsKey("previousVersion"));
    EXPECT_EQ(store->getStringForKey("replaced"), "ok");
    EXPECT_EQ(store->getStringForKey("region"), "中文");
    EXPECT_EQ(store->getDataForKey("bytes"), text) << "data is no text";

    // A change to a different key is enough, because loading left the log closed and the whole
    // file is rewritten from the map.
    EXPECT_TRUE(store->setBool(false, "block_ads"));
    store.reset();
    std::tie(store, logged) = reopen();
    EXPECT_THAT(logged, IsEmpty());
    EXPECT_FALSE(store->getBoolForKey("block_ads", true));
    EXPECT_EQ(store->getStringForKey("region"), "中文");
    EXPECT_EQ(store->getDataForKey("bytes"), text);
  }
}

TEST_F(MMKVTest, TextThatIsNotUtf8IsNeverStored) {
  auto store = open();
  // A good value comes first, to show that the refusal removes it and does not leave the old text
  // readable.
  ASSERT_TRUE(store->setString("3.2.0", "previousVersion"));
  ::testing::internal::CaptureStderr();
  // The result is false even though the removal itself is written, since the text was not stored.
  EXPECT_FALSE(store->setString("3.3\xff", "previousVersion"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "MMKV refuses text that is not valid UTF-8 for \"previousVersion\"; the key reads as absent\n");
  EXPECT_EQ(store->getStringForKey("previousVersion"), std::nullopt) << "as after a relaunch";
  store.reset();
  auto [reopened, logged] = reopen();
  EXPECT_THAT(logged, IsEmpty());
  EXPECT_FALSE(reopened->containsKey("previousVersion"));
}

// Many changes to a few keys: the file is compacted as it goes, and keeps the latest value of
// every key, of each kind, and no removed key.
TEST_F(MMKVTest, CompactionKeepsTheLatestOfEveryLiveValue) {
  constexpr int kRounds = 2000;
  auto store = open();
  // Set and removed before the first compaction, so a rewrite that brought old records back would
  // show up below.
  store->setString("gone early", "removed_before");
  store->removeValueForKey("removed_before");
  store->setString("unchanged", "untouched");
  size_t largest = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = "round " + std::to_string(round) + std::string(100, '.');
    store->setBool(round % 2 == 0, "block_ads");
    store->setFloat(static_cast<float>(round), "block_ads.json_count");
    store->setString(text, "previousVersion");
    store->setObject(DomainList{{text}}, "whiteListData");
    // Cycles through key_0 to key_6.
    store->setBool(true, "key_" + std::to_string(round % 7));
    // The live values take about 500 bytes in all, so the 16 KiB minimum decides when to compact:
    // the change that takes the file past it also rewrites it. The limit checked below leaves
    // ample room.
    largest = std::max(largest, fileSize());
  }
  store->setBool(true, "removed_after");
  store->removeValueForKey("removed_after");
  // Unlike the other two, this key was live through many compactions before its removal.
  store->removeValueForKey("key_3");

  // Left alone, the file would hold every change: several hundred kilobytes.
  EXPECT_LT(largest, 64u * 1024);
  store.reset();
  auto [reopened, logged] = reopen();
  EXPECT_THAT(logged, IsEmpty());
  const std::string last = "round " + std::to_string(kRounds - 1) + std::string(100, '.');
  // The last round is 1999, which is odd, so false was stored; the default of true would reveal a
  // missing value.
  EXPECT_FALSE(reopened->getBoolForKey("block_ads", true));
  EXPECT_EQ(reopened->getFloatForKey("block_ads.json_count", 0), kRounds - 1);
  EXPECT_EQ(reopened->getStringForKey("previousVersion"), last);
  EXPECT_THAT(reopened->getObjectOfClass<DomainList>("whiteListData")->data, ElementsAre(last));
  EXPECT_EQ(reopened->getStringForKey("untouched"), "unchanged");
  for (const char* removed : {"removed_before", "removed_after", "key_3"}) {
    EXPECT_FALSE(reopened->containsKey(removed)) << removed;
  }
  EXPECT_TRUE(reopened->getBoolForKey("key_6", false));
  // No temporary file of a rewrite may be left beside the store.
  EXPECT_THAT(*foundation::subpathsOfDirectory(library_.path()), ElementsAre("Brenvik"));
}

TEST_F(MMKVTest, FailedWriteIsReportedAndKeepsTheFile) {
  auto store = open();
  store->setBool(true, "block_ads");
  {
    foundation::testing::FileSizeLimit limit(1);
    // The value now stands in memory only, and the failed write has closed the log.
    EXPECT_FALSE(store->setBool(true, "block_trackers"));
  }
  // No change follows the failed one, so nothing rewrites the file, and destroying the store saves
  // nothing either.
  store.reset();
  store = open();
  EXPECT_TRUE(store->getBoolForKey("block_ads", false));
  EXPECT_FALSE(store->containsKey("block_trackers"));
}

TEST_F(MMKVTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4, kKeys = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // Each thread asks for the store itself, so simultaneous first calls are tested too. Two
      // objects on one file could overwrite each other's changes.
      auto store = open();
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "block_" + std::to_string(t) + "_" + std::to_string(k) + ".json_count";
        store->setFloat(static_cast<float>(k), key);
        // Reads mixed in among the writes; the result does not matter.
        store->getBoolForKey("block_0_0.json_count", false);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The threads have ended and released their handles, so this store is read from disk.
  auto store = open();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "block_" + std::to_string(t) + "_" + std::to_string(k) + ".json_count";
      // No thread writes -1, so a lost key cannot pass for a stored value, not even for k = 0.
      ASSERT_EQ(store->getFloatForKey(key, -1), static_cast<float>(k)) << key;
    }
  }
}

}  // namespace
}  // namespace mmkv
