/*
 * Sends requests to the content-blocker extensions through the extension host and checks that each
 * one returns its own rule file byte for byte. request() performs one request and captures stderr
 * around it, servedBytes() unwraps the returned item, and the tests join the two after writing
 * rule files into the app-group directory. Where the rule file or the whole container is absent, a
 * request still completes, with one item that has no attachment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/testing/InstalledApp.h"
#include "platform/extension/ExtensionHost.h"

namespace {

using extension::ExtensionPoint;
using extension::RequestResult;

struct Blocker {
  const char* bundleIdentifier;
  const char* ruleFile;
};

constexpr Blocker kBlockers[] = {
    {"com.Mirrowan.Brenvik.Siftwell", "quellaryExt.json"},
    {"com.Mirrowan.Brenvik.Nettlow", "annoyBlockerExt.json"},
    {"com.Mirrowan.Brenvik.Spoorlin", "spoorlinExt.json"},
    {"com.Mirrowan.Brenvik.Tailorin", "tailorinExt.json"},
    {"com.Mirrowan.Brenvik.Terravox", "terravoxExt.json"},
    {"com.Mirrowan.Brenvik.Gardwick", "gardwickExt.json"},
};

struct Served {
  RequestResult result;
  std::string output;  // what the extension logged
};

Served request(const std::string& bundleIdentifier) {
  ::testing::internal::CaptureStderr();
  // The result is stored before the capture is read, so the output holds what was written to
  // stderr during the request. Each CaptureStderr() needs its GetCapturedStderr(), because gtest
  // allows one stderr capture at a time.
  RequestResult result = extension::performRequest(bundleIdentifier, ExtensionPoint::contentBlocker, {});
  return {std::move(result), ::testing::internal::GetCapturedStderr()};
}

// The bytes of the one attachment of the one returned item.
std::string servedBytes(const Served& served) {
  EXPECT_EQ(served.result.status, RequestResult::Status::completed);
  EXPECT_EQ(served.result.items.size(), 1u);
  // ASSERT macros return void and cannot be used in a function that returns a string, so the size
  // is tested again here to keep front() off an empty vector.
  if (served.result.items.size() != 1) return {};
  const auto& attachments = served.result.items.front().attachments();
  EXPECT_EQ(attachments.size(), 1u);
  return attachments.size() == 1 ? attachments.front()->data() : std::string();
}

class ContentBlockerTest : public extensions::testing::InstalledApp {};

TEST_F(ContentBlockerTest, EachBlockerServesExactlyItsOwnFile) {
  // Every file present at once, each different, one of them not valid JSON at all: the extension
  // hands bytes over without judging them.
  for (const Blocker& blocker : kBlockers) {
    writeRuleFile(blocker.ruleFile, std::string("[{\"from\":\"") + blocker.ruleFile + "\"}]\n");
  }
  // The length is given because of the embedded zero: built from the pointer alone, the string
  // would end after four bytes instead of six.
  const std::string binary("\xef\xbb\xbf[\0\xff", 6);
  writeRuleFile("tailorinExt.json", binary);

  for (const Blocker& blocker : kBlockers) {
    SCOPED_TRACE(blocker.bundleIdentifier);
    Served served = request(blocker.bundleIdentifier);
    // The std::string operand makes this a comparison of characters; two const char* would compare
    // addresses.
    std::string expected = blocker.ruleFile == std::string("tailorinExt.json")
                               ? binary
                               : std::string("[{\"from\":\"") + blocker.ruleFile + "\"}]\n";
    EXPECT_EQ(servedBytes(served), expected);
    EXPECT_EQ(served.output, "finish: false\n");
  }
}

TEST_F(ContentBlockerTest, EveryRequestReadsTheFileAgain) {
  writeRuleFile("quellaryExt.json", "[1]");
  EXPECT_EQ(servedBytes(request("com.Mirrowan.Brenvik.Siftwell")), "[1]");
  writeRuleFile("quellaryExt.json", "[1,2]");
  // An answer kept from the first request would still be [1] here.
  EXPECT_EQ(servedBytes(request("com.Mirrowan.Brenvik.Siftwell")), "[1,2]");
}

TEST_F(ContentBlockerTest, MissingFileCompletesWithAnItemWithoutAttachment) {
  // No rule file is written in this test, so each blocker finds its file absent even though the
  // container exists.
  for (const Blocker& blocker : kBlockers) {
    SCOPED_TRACE(blocker.bundleIdentifier);
    Served served = request(blocker.bundleIdentifier);
    ASSERT_EQ(served.result.status, RequestResult::Status::completed);
    ASSERT_EQ(served.result.items.size(), 1u);
    EXPECT_TRUE(served.result.items.front().attachments().empty());
    EXPECT_FALSE(served.result.items.front().userInfo());
    EXPECT_EQ(served.output, "finish: false\n");
  }
}

class ContentBlockerWithoutContainerTest : public extensions::testing::InstalledApp {
 protected:
  ContentBlockerWithoutContainerTest() : InstalledApp(extensions::testing::withoutAppGroupContainer()) {}
};

TEST_F(ContentBlockerWithoutContainerTest, CompletesWithAnItemWithoutAttachment) {
  Served served = request("com.Mirrowan.Brenvik.Gardwick");
  ASSERT_EQ(served.result.status, RequestResult::Status::completed);
  ASSERT_EQ(served.result.items.size(), 1u);
  EXPECT_TRUE(served.result.items.front().attachments().empty());
}

}  // namespace
