/*
 * Checks both parsers with tables of inputs and expected outcomes, run row by row in one loop per
 * test. SCOPED_TRACE adds the input to each failure message, since the rows share their
 * assertions. An empty optional marks a row that must be refused.
 */
#include "platform/network/Route.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace network {
namespace {

TEST(ParseEndpointTest, OnlyLoopbackAddressesWithAPort) {
  struct Case {
    const char* text;
    std::optional<std::string> endpoint;  // as written back
    // Read only for rows without an endpoint; the others leave it 0.
    long error = 0;
  };
  const Case cases[] = {
      {"127.0.0.1:8443", "127.0.0.1:8443"},
      {"127.1.2.3:1", "127.1.2.3:1"},
      {"[::1]:65535", "[::1]:65535"},
      {"[0:0:0:0:0:0:0:1]:80", "[::1]:80"},
      {"10.0.0.1:80", std::nullopt, kNotLoopback},
      {"8.8.8.8:53", std::nullopt, kNotLoopback},
      {"[::2]:80", std::nullopt, kNotLoopback},
      {"localhost:80", std::nullopt, kBadEndpoint},
      {"127.0.0.1", std::nullopt, kBadEndpoint},
      {"127.0.0.1:", std::nullopt, kBadEndpoint},
      {"127.0.0.1:0", std::nullopt, kBadEndpoint},
      {"127.0.0.1:65536", std::nullopt, kBadEndpoint},
      {"127.0.0.1:+80", std::nullopt, kBadEndpoint},
      {"127.0.0.1:80x", std::nullopt, kBadEndpoint},
      {"127.0.0.1 :80", std::nullopt, kBadEndpoint},
      {"::1:80", std::nullopt, kBadEndpoint},
      {"[127.0.0.1]:80", std::nullopt, kBadEndpoint},
      {":80", std::nullopt, kBadEndpoint},
      {"", std::nullopt, kBadEndpoint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    foundation::Result<Endpoint> parsed = parseEndpoint(c.text);
    if (c.endpoint) {
      // ASSERT leaves the whole test, so value() is not reached on an error, and the later rows do
      // not run either.
      ASSERT_TRUE(parsed);
      // Comparing the written form checks parsing and text() together: "[0:0:0:0:0:0:0:1]:80" must
      // come back as "[::1]:80".
      EXPECT_EQ(parsed.value().text(), *c.endpoint);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().domain, kNetworkSettingsErrorDomain);
      EXPECT_EQ(parsed.error().code, c.error);
    }
  }
}

TEST(ParseRouteHostTest, HostNamesAndTheWildcard) {
  struct Case {
    const char* text;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"*", "*"},
      {"Store-Lookup.Brenvik.TEST", "store-lookup.brenvik.test"},
      {"127.0.0.1", "127.0.0.1"},
      {"", std::nullopt},
      {"*.brenvik.test", std::nullopt},
      {".brenvik.test", std::nullopt},
      {"-a.test", std::nullopt},
      {"a b", std::nullopt},
      {"a:80", std::nullopt},
      {"a/b", std::nullopt},
      {"caf\xC3\xA9.test", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    foundation::Result<std::string> parsed = parseRouteHost(c.text);
    // Both outcomes meet in one comparison: a refusal becomes nullopt, so a row fails when its
    // text is wrongly accepted, wrongly refused or normalised differently.
    EXPECT_EQ(parsed ? std::optional(parsed.value()) : std::nullopt, c.host);
    if (!parsed) {
      EXPECT_EQ(parsed.error().code, kBadRouteHost);
    }
  }
}

}  // namespace
}  // namespace network
