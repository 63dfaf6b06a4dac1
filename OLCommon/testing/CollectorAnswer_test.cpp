/*
 * Pins the imprint checksum to a known digest and checks that the ready-made accepting answer
 * parses as a response the client would act on. The second test also recomputes the checksum of a
 * signed imprint, so it shows that signing and checking agree.
 */
#include "OLCommon/testing/CollectorAnswer.h"

#include <gtest/gtest.h>

namespace olcommon::testing {
namespace {

TEST(CollectorAnswerTest, TheImprintChecksumFoldsCaseThenBreaksTiesByBytes) {
  OLTImprintValue unset;
  unset.setTs(7);
  unset.setGuid("h");
  OLTImprintValue noGuid;
  noGuid.setValue("1");
  noGuid.setTs(3);
  // Folding case makes "a" and "A" equal, so their bytes decide: 'A' is 0x41 and comes before 'a'
  // at 0x61.
  OLTImprint imprint({{"b", OLTImprintValue("2", 5, "g")}, {"a", noGuid}, {"A", unset}}, 1, "");
  // "A" (unset value) before "a" before "b": A 7 h, a 1 3, b 2 5 g, then version 1.
  EXPECT_EQ(imprintChecksum(imprint), "ff82d7682ef412c482228ddeaad1bc3d");
}

TEST(CollectorAnswerTest, TheStandingAnswerActivatesWithASignedImprint) {
  const Answer accepted = Answer::accepted();
  EXPECT_EQ(accepted.kind, Answer::Kind::reply);
  EXPECT_EQ(accepted.status, 200);
  EXPECT_EQ(accepted.contentType, "application/thrift");
  OLTResponse response;
  ASSERT_TRUE(response.read(accepted.body));
  EXPECT_EQ(response.resp_code(), 1);
  ASSERT_TRUE(response.imprintIsSet());
  const OLTImprint& imprint = response.imprint();
  ASSERT_EQ(imprint.property().count("iscfg"), 1u);
  EXPECT_EQ(imprint.property().at("iscfg").value(), "1");
  EXPECT_EQ(imprint.checksum(), imprintChecksum(imprint));

  OLTImprint domains = signedImprint({{"domain_p", "ulogs.example.test"}, {"Codex", "0"}});
  EXPECT_EQ(domains.property().size(), 2u);
  EXPECT_EQ(domains.checksum(), imprintChecksum(domains));
  // The setter leaves the stored checksum as it was, so the mismatch proves that the version is
  // part of what is summed.
  domains.setVersion(2);
  EXPECT_NE(domains.checksum(), imprintChecksum(domains));
}

}  // namespace
}  // namespace olcommon::testing
