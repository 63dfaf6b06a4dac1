// Experiments chosen by the imprint's "client_test" and the device's signature.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "OLCommon/package/testing/ImprintAnswers.h"

namespace olcommon {
namespace {

using testing::serverImprint;

// A signature whose bytes from `index` on are `bytes`, zero elsewhere.
void storeSignature(std::size_t index, std::vector<std::uint8_t> bytes) {
  // The signature has 32 bytes, so `index` plus the number of bytes must not exceed 32.
  std::vector<std::uint8_t> signature(32, 0);
  std::copy(bytes.begin(), bytes.end(), signature.begin() + static_cast<std::ptrdiff_t>(index));
  OLConfigureCache::setObject(nlohmann::json::binary(signature), "olSignature");
}

class OLExperimentsTest : public testing::EnvelopeLayerTest {
 protected:
  // Null when nothing is stored, which the tests tell apart from the empty object left once the
  // last group is removed.
  static nlohmann::json groups() { return OLConfigureCache::objectWithKey("olExperimentGroupInfo").value_or(nullptr); }
};

TEST_F(OLExperimentsTest, TheSignatureFractionReadsFiveHexDigits) {
  // Has to come before the first storeSignature, while the cache holds no signature.
  EXPECT_EQ(OLBuildPayload::calcProbWithSigIndex(12), 0) << "no signature";
  // The five digits are 80000, half of 0x100000. The final f is the sixth digit and must not
  // count.
  storeSignature(12, {0x80, 0x00, 0x0f});
  EXPECT_EQ(OLBuildPayload::calcProbWithSigIndex(12), 0.5);
  storeSignature(6, {0x12, 0x34, 0x56, 0x78, 0x9a});
  EXPECT_EQ(OLBuildPayload::calcProbWithSigIndex(6), 0x12345 / 1048576.0);
  // 30 + 5 is more than the 32 bytes stored, so the result is 0 although a signature exists.
  EXPECT_EQ(OLBuildPayload::calcProbWithSigIndex(30), 0) << "five bytes from 30 run past the end";
}

TEST_F(OLExperimentsTest, AFixedGroupTakesItsValueWhenTheDeviceIsSampled) {
  storeSignature(12, {0x20});  // 0.125
  // Group 2 picks the second of the values 3,5, and 0.125 lies below the threshold of 0.5.
  OLBuildPayload::configureExperimentWithString("FIXED|2|SIG13|0.5|RPT|3,5");
  EXPECT_EQ(groups(), (nlohmann::json{{"RPT", 2}}));
  EXPECT_EQ(OLConfigureCache::objectWithKey("olExperimentRPT"), 5);

  storeSignature(12, {0xc0});  // 0.75: outside the sample
  // The same text again with another signature: a device that is no longer sampled must lose its
  // earlier choice, not keep it.
  OLBuildPayload::configureExperimentWithString("FIXED|2|SIG13|0.5|RPT|3,5");
  EXPECT_EQ(groups(), nlohmann::json::object());
  EXPECT_FALSE(OLConfigureCache::objectWithKey("olExperimentRPT"));
}

TEST_F(OLExperimentsTest, WeightedGroupsFollowTheSignatureAndHostOrderIsInverted) {
  storeSignature(6, {0xa0, 0, 0, 0, 0, 0, 0x00});  // 0.625 from byte 6: the second of two halves; 0 from 12
  // 0.625 falls into the second half, whose value 0 is stored as 1. The threshold of 1 lets in
  // every fraction.
  OLBuildPayload::configureExperimentWithString("SIG7|0.5,0.5|SIG13|1|DOM|1,0");
  EXPECT_EQ(groups(), (nlohmann::json{{"DOM", 2}}));
  EXPECT_EQ(OLConfigureCache::objectWithKey("olExperimentDOM"), 1) << "value 0 puts the primary host first";
}

TEST_F(OLExperimentsTest, UnusableTextsAreLoggedAndChangeNothingOrClearTheirKind) {
  // A fraction of 0 keeps the device in the sample, so the cases below fail because of their text
  // and not because of the draw.
  storeSignature(12, {0x00});
  OLBuildPayload::configureExperimentWithString("FIXED|1|SIG13|0.5|RPT|7");
  ASSERT_EQ(OLConfigureCache::objectWithKey("olExperimentRPT"), 7);
  struct Case {
    std::string text;
    const char* logged;
    bool clears;
  };
  // The first two texts are refused before the cache is touched. The last two parse but give no
  // group, which removes the RPT entry; the out-of-range group 9 does so without a log key to
  // check.
  const Case cases[] = {
      {"FIXED|1|SIG13", "common_integrationtest_error1", false},
      {"FIXED||SIG13|0.5|RPT|7", "common_integrationtest_error4", false},
      {"OTHER|1|SIG13|0.5|RPT|7", "common_integrationtest_error2", true},
      {"FIXED|9|SIG13|0.5|RPT|7", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts the value 7 back before each case, so that a case that cleared it cannot decide the
    // next one.
    OLBuildPayload::configureExperimentWithString("FIXED|1|SIG13|0.5|RPT|7");
    // The log keeps the lines of earlier cases, so the test compares the count before and after.
    const std::size_t before = c.logged ? logManager_.linesWithFormat(c.logged).size() : 0;
    OLBuildPayload::configureExperimentWithString(c.text);
    if (c.logged) {
      EXPECT_EQ(logManager_.linesWithFormat(c.logged).size(), before + 1);
    }
    EXPECT_EQ(OLConfigureCache::objectWithKey("olExperimentRPT").has_value(), !c.clears);
  }
}

TEST_F(OLExperimentsTest, TheImprintStartsAndEndsExperimentsOutsideTheIntegrationTest) {
  storeSignature(12, {0x00});
  OLBuildPayload::updateImprint(serverImprint({{"client_test", "FIXED|1|SIG13|0.5|RPT|7"}}));
  EXPECT_EQ(OLConfigureCache::objectWithKey("olExperimentRPT"), 7);
  // Starting the experiment through an imprint also marks the report interval as changed.
  EXPECT_EQ(OLConfigureCache::objectWithKey("report_interval_change"), true);

  // An imprint entry without a value ends the experiment and removes the group info as well, where
  // a failed draw leaves an empty object.
  OLBuildPayload::updateImprint(serverImprint({{"client_test", std::nullopt}}));
  EXPECT_FALSE(OLConfigureCache::objectWithKey("olExperimentRPT"));
  EXPECT_FALSE(OLConfigureCache::objectWithKey("olExperimentGroupInfo"));

  // Sent in an imprint of its own, so that the integration test is already on when "client_test"
  // arrives.
  OLBuildPayload::updateImprint(serverImprint({{"integrated_test", "1"}}));
  OLBuildPayload::updateImprint(serverImprint({{"client_test", "FIXED|1|SIG13|0.5|RPT|7"}}));
  EXPECT_TRUE(OLEnvelopeBuild::isIntegratedTestModel());
  EXPECT_FALSE(OLConfigureCache::objectWithKey("olExperimentRPT")) << "ignored in the integration test";
}

}  // namespace
}  // namespace olcommon
