#include "platform/network/NetworkSettings.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/network/testing/TestAuthority.h"

namespace network {
namespace {

std::vector<std::string> routeLines(const NetworkSettings& settings) {
  std::vector<std::string> lines;
  for (const Route& route : settings.routes()) lines.push_back(route.host + " " + route.endpoint.text());
  return lines;
}

class NetworkSettingsTest : public ::testing::Test {
 protected:
  NetworkSettings settings() const { return NetworkSettings(*device_); }

  device::testing::TemporaryDevice device_;
};

TEST_F(NetworkSettingsTest, ARequestTakesItsHostsRouteElseTheWildcard) {
  EXPECT_FALSE(settings().endpointFor("api.brenvik.test")) << "a new device has no route";
  ASSERT_TRUE(settings().setRoute("API.brenvik.test", "127.0.0.1:1001"));
  EXPECT_FALSE(settings().endpointFor("other.brenvik.test"));
  ASSERT_TRUE(settings().setRoute("*", "127.0.0.1:1002"));
  ASSERT_TRUE(settings().setRoute("api.brenvik.test", "[::1]:1003")) << "replaces the earlier route";

  EXPECT_EQ(settings().endpointFor("api.BRENVIK.test")->text(), "[::1]:1003");
  EXPECT_EQ(settings().endpointFor("other.brenvik.test")->text(), "127.0.0.1:1002");
  EXPECT_EQ(settings().endpointFor("[::1]")->text(), "127.0.0.1:1002");

  device_.relaunch();
  EXPECT_EQ(routeLines(settings()), (std::vector<std::string>{"* 127.0.0.1:1002", "api.brenvik.test [::1]:1003"}));

  ASSERT_TRUE(settings().removeRoute("*"));
  EXPECT_FALSE(settings().endpointFor("other.brenvik.test"));
  foundation::Result<Route> missing = settings().removeRoute("*");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kNoSuchRoute);
  EXPECT_EQ(settings().removeAllRoutes().value(), 1u);
  EXPECT_TRUE(settings().routes().empty());
}

TEST_F(NetworkSettingsTest, BadRoutesChangeNothing) {
  ASSERT_TRUE(settings().setRoute("*", "127.0.0.1:1002"));
  const std::pair<const char*, const char*> bad[] = {
      {"*", "192.168.1.1:80"}, {"*", "localhost:80"}, {"a b", "127.0.0.1:80"}, {"*", "127.0.0.1"}};
  for (const auto& [host, endpoint] : bad) {
    SCOPED_TRACE(std::string(host) + " " + endpoint);
    EXPECT_FALSE(settings().setRoute(host, endpoint));
  }
  EXPECT_EQ(routeLines(settings()), std::vector<std::string>{"* 127.0.0.1:1002"});
}

TEST_F(NetworkSettingsTest, TrustedRootsAreKeptOnceAndOutlastARelaunch) {
  testing::TestAuthority first("First Root");
  testing::TestAuthority second("Second Root");
  EXPECT_EQ(settings().trustedRootsPEM(), "");
  ASSERT_TRUE(settings().trust(first.pem()));
  ASSERT_TRUE(settings().trust(first.pem() + second.pem()));
  EXPECT_FALSE(settings().trust("not a certificate"));

  device_.relaunch();
  std::vector<std::string> subjects;
  for (const Certificate& root : settings().trustedRoots()) subjects.push_back(root.subject);
  EXPECT_EQ(subjects, (std::vector<std::string>{"CN = First Root", "CN = Second Root"}));
  EXPECT_EQ(settings().trustedRootsPEM(), first.pem() + second.pem());
}

TEST_F(NetworkSettingsTest, DamagedFilesCountAsEmpty) {
  ASSERT_TRUE(settings().setRoute("*", "127.0.0.1:1002"));
  ASSERT_TRUE(settings().trust(testing::TestAuthority().pem()));
  EXPECT_EQ(settings().trustedRoots().size(), 1u) << "read once before the damage";
  ASSERT_TRUE(foundation::writeFileAtomically(device_.root() / "Network" / "Routes.json", "{oops"));
  ASSERT_TRUE(foundation::writeFileAtomically(device_.root() / "Network" / "TrustedRoots.pem", "oops"));
  EXPECT_TRUE(settings().routes().empty());
  EXPECT_TRUE(settings().trustedRoots().empty());
  EXPECT_TRUE(settings().setRoute("*", "127.0.0.1:1002"));
}

TEST_F(NetworkSettingsTest, DamagedRoutesAreLoggedWithWhy) {
  const std::filesystem::path file = device_.root() / "Network" / "Routes.json";
  ASSERT_TRUE(foundation::createDirectory(file.parent_path()));
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::pair<std::string, std::string> cases[] = {
      {"{\"*\": " + deep + "}", "JSON nesting deeper than 512 levels"},
      {deep, "JSON nesting deeper than 512 levels"},
      {"{oops", "invalid JSON"},
      {"[\"*\"]", "not a JSON object"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(reason);
    ASSERT_TRUE(foundation::writeFileAtomically(file, text));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(settings().routes().empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, ::testing::StartsWith("Network: ignoring the damaged routes file " + file.string() + " ("));
    EXPECT_THAT(log, ::testing::HasSubstr(reason));
    EXPECT_TRUE(settings().setRoute("*", "127.0.0.1:1002"));
    EXPECT_EQ(routeLines(settings()), std::vector<std::string>{"* 127.0.0.1:1002"});
  }
}

}  // namespace
}  // namespace network
