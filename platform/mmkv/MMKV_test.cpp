#include "platform/mmkv/MMKV.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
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

// An archivable record: a class tag, then the domains, one per line.
struct DomainList {
  std::vector<std::string> data;

  std::string toArchive() const {
    std::string bytes = "DomainList\n";
    for (const std::string& domain : data) bytes += domain + "\n";
    return bytes;
  }
  static std::optional<DomainList> fromArchive(std::string_view bytes) {
    constexpr std::string_view kTag = "DomainList\n";
    if (!bytes.starts_with(kTag)) return std::nullopt;
    bytes.remove_prefix(kTag.size());
    DomainList list;
    for (size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      list.data.emplace_back(bytes.substr(0, end));
    }
    return list;
  }
};

class MMKVTest : public ::testing::Test {
 protected:
  std::shared_ptr<MMKV> open() const { return MMKV::mmkvWithID("Brenvik", library_.path()); }

  foundation::testing::TemporaryDirectory library_;
};

TEST_F(MMKVTest, MissingKeysGiveTheDefaultsPassed) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->getBoolForKey("block_ads", false));
  EXPECT_TRUE(store->getBoolForKey("block_ads", true));
  EXPECT_EQ(store->getFloatForKey("block_ads.json_count", 5), 5);
  EXPECT_EQ(store->getStringForKey("previousVersion"), std::nullopt);
  EXPECT_FALSE(store->getObjectOfClass<DomainList>("whiteListData").has_value());
  EXPECT_FALSE(store->containsKey("block_ads"));
}

TEST_F(MMKVTest, ValuesSurviveARelaunch) {
  {
    auto store = open();
    EXPECT_TRUE(store->setBool(true, "block_ads"));
    EXPECT_TRUE(store->setFloat(12.9f, "block_ads.json_count"));
    EXPECT_TRUE(store->setString("3.2.0", "previousVersion"));
    EXPECT_TRUE(store->setObject(DomainList{{"example.com", "中文.cn"}}, "whiteListData"));
  }
  auto store = open();
  EXPECT_TRUE(store->getBoolForKey("block_ads", false));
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
  store->setData("not a domain list", "key");
  EXPECT_FALSE(store->getObjectOfClass<DomainList>("key").has_value());
  EXPECT_EQ(store->getStringForKey("key"), std::nullopt);
}

TEST_F(MMKVTest, RemovalLastsAcrossARelaunch) {
  open()->setBool(true, "block_blackList");
  open()->removeValueForKey("block_blackList");
  EXPECT_FALSE(open()->containsKey("block_blackList"));
}

TEST_F(MMKVTest, OneInstancePerIdentifierAndDirectory) {
  auto store = open();
  EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "."), store);
  EXPECT_NE(MMKV::mmkvWithID("Other", library_.path()), store);
  foundation::testing::TemporaryDirectory elsewhere;
  EXPECT_NE(MMKV::mmkvWithID("Brenvik", elsewhere.path()), store);
}

TEST_F(MMKVTest, StoresThatCannotBeCreated) {
  ASSERT_TRUE(foundation::writeFile(library_ / "file", "x"));
  EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "file"), nullptr);
  EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "file/below"), nullptr);
  for (const char* id : {"", "a/b", "..", ".hidden"}) {
    EXPECT_EQ(MMKV::mmkvWithID(id, library_.path()), nullptr) << id;
  }
  if (::geteuid() != 0) {  // permissions do not bind root
    ASSERT_TRUE(foundation::createDirectory(library_ / "readOnly"));
    std::filesystem::permissions(library_ / "readOnly", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    EXPECT_EQ(MMKV::mmkvWithID("Brenvik", library_ / "readOnly"), nullptr);
  }
}

TEST_F(MMKVTest, CorruptFileStartsEmptyWithALogLine) {
  ASSERT_TRUE(foundation::writeFile(library_ / "Brenvik", "\x83garbage"));
  ::testing::internal::CaptureStderr();
  auto store = open();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("corrupt MMKV file"));
  EXPECT_FALSE(store->containsKey("block_ads"));
  EXPECT_TRUE(store->setBool(true, "block_ads"));
  store.reset();
  EXPECT_TRUE(open()->getBoolForKey("block_ads", false));
}

TEST_F(MMKVTest, FailedWriteIsReportedAndKeepsTheFile) {
  auto store = open();
  store->setBool(true, "block_ads");
  {
    foundation::testing::FileSizeLimit limit(1);
    EXPECT_FALSE(store->setBool(true, "block_trackers"));
  }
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
      auto store = open();
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "block_" + std::to_string(t) + "_" + std::to_string(k) + ".json_count";
        store->setFloat(static_cast<float>(k), key);
        store->getBoolForKey("block_0_0.json_count", false);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  auto store = open();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "block_" + std::to_string(t) + "_" + std::to_string(k) + ".json_count";
      ASSERT_EQ(store->getFloatForKey(key, -1), static_cast<float>(k)) << key;
    }
  }
}

}  // namespace
}  // namespace mmkv
