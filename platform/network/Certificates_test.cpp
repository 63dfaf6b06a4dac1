#include "platform/network/Certificates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/network/Route.h"
#include "platform/network/testing/TestAuthority.h"

namespace network {
namespace {

TEST(ReadPEMCertificatesTest, TakesCertificatesAndPassesOverTheRest) {
  testing::TestAuthority first("First Root");
  testing::TestAuthority second("Second Root");
  const std::string key = "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----\n";

  foundation::Result<std::vector<Certificate>> read =
      readPEMCertificates("a comment line\n" + first.pem() + key + second.pem());
  ASSERT_TRUE(read) << read.error().cause;
  ASSERT_EQ(read.value().size(), 2u);
  EXPECT_EQ(read.value()[0].subject, "CN = First Root");
  EXPECT_EQ(read.value()[1].subject, "CN = Second Root");
  EXPECT_EQ(read.value()[0].pem, first.pem());
  EXPECT_EQ(read.value()[0].fingerprint.size(), 64u);
  EXPECT_NE(read.value()[0].fingerprint, read.value()[1].fingerprint);
}

TEST(ReadPEMCertificatesTest, RefusesTextsWithoutAGoodCertificate) {
  const std::string pem = testing::TestAuthority().pem();
  std::string damaged = pem;
  damaged[damaged.size() / 2] = '!';
  std::string truncated = pem.substr(0, pem.size() - 30);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"plain text", "not a certificate\n"},
      {"a key alone", "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----\n"},
      {"damaged base64", damaged},
      {"no end line", truncated},
      {"a good one then a damaged one", pem + damaged},
      {"DER bytes", std::string("\x30\x82\x01\x0a\x02\x82", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::Result<std::vector<Certificate>> read = readPEMCertificates(c.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().domain, kNetworkSettingsErrorDomain);
    EXPECT_EQ(read.error().code, kNotACertificate);
    EXPECT_FALSE(read.error().cause.empty());
  }
}

}  // namespace
}  // namespace network
