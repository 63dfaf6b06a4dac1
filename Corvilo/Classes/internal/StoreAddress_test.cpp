/*
 * Checks which configured values storeLookupURL accepts, using a temporary directory as the
 * framework bundle, and then which address the real framework bundle carries.
 */
#include "Corvilo/Classes/internal/StoreAddress.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Corvilo/Classes/MBunblde.h"
#include "Corvilo/Classes/testing/CorviloTest.h"

namespace corvilo::internal {
namespace {

class StoreAddressTest : public testing::CorviloTest {
 protected:
  foundation::testing::TemporaryDirectory framework_;
};

TEST_F(StoreAddressTest, OnlyAServiceAddressInTheFrameworkBundleEnablesTheLookup) {
  struct Case {
    const char* name;
    nlohmann::json value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"not configured", nullptr, std::nullopt},
      {"loopback with a port", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"a host name", "https://store.example.cn", "https://store.example.cn"},
      {"with a path", "https://store.example.cn/lookup", std::nullopt},
      {"with a trailing slash", "https://store.example.cn/", std::nullopt},
      {"a format placeholder", "https://%@.cn", std::nullopt},
      {"another scheme", "ftp://store.example.cn", std::nullopt},
      {"no host", "https://", std::nullopt},
      {"empty port", "https://store.example.cn:", std::nullopt},
      {"user part", "https://me@store.example.cn", std::nullopt},
      {"not a text", 8080, std::nullopt},
  };
  // Every row rewrites the same Info.json, so the rows pass only if each lookup reads the file
  // anew.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json info = {{"CFBundleName", "Corvilo"}};
    // A null row leaves the key out instead of writing a JSON null.
    if (!c.value.is_null()) info[kStoreLookupURLKey] = c.value;
    // Ends the test when the write fails, since the lookup would otherwise judge the previous
    // row's file.
    ASSERT_TRUE(foundation::writeFileAtomically(framework_ / "Info.json", info.dump()));
    EXPECT_EQ(storeLookupURL(framework_.path()), c.expected);
  }
  EXPECT_EQ(storeLookupURL(framework_ / "missing.framework"), std::nullopt);
}

TEST_F(StoreAddressTest, TheShippedServiceIsAHostOfOurOwn) {
  // Pins the address in the framework's own Info.json. Its host is also
  // LookupServer::kShippedHost, which the test server is routed under, so the two must change
  // together.
  EXPECT_EQ(storeLookupURL(MBunblde::frameworkBundlePath()), "https://store-lookup.brenvik.test");
}

}  // namespace
}  // namespace corvilo::internal
