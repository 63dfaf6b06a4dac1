/*
 * Checks how stateless uploads turn a file's path into a request and what becomes of the file
 * afterwards. The first two tests write files in the current and the older layout, run the work
 * directly and compare the collector's targets with what is left on disk. The last one installs
 * the work's upload maker in the library and reaches it through the builder and the flush, so it
 * needs drain() before its checks.
 */
#include "OLCommon/network/OLSLNetworkWork.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/network/testing/UploadTest.h"

namespace olcommon {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Answer;

// The envelope prefix shared by the files of both layouts. Only its place differs, which is why
// the same text leads to different request headers in the second test.
constexpr const char* kPushPrefixName = "p==3.3.1&=2.1";

Answer statelessFailure() { return {.status = 500, .contentType = "text/plain", .body = "busy"}; }

// A stateless file of the current layout: "olstateless/BASE64(TARGET)_PREFIX_MS_envelope.log".
fs::path namedTargetFile(const std::string& encodedTarget, int ms = 1000) {
  // The file's content defaults to its own name, which a later check compares with the posted
  // body.
  return testing::waitingFile(OLFileUtility::olStatelessDirectory(),
                                          encodedTarget + "_" + kPushPrefixName + "_" + std::to_string(ms) + "_envelope.log");
}

// The older layout: "stateless/BASE64(TARGET)/PREFIX_MS_envelope.log".
fs::path endpointFolderFile(const std::string& encodedTarget, int ms = 1000) {
  return testing::waitingFile(OLFileUtility::ostrelStatelessDirectory() / encodedTarget,
                                          std::string(kPushPrefixName) + "_" + std::to_string(ms) + "_envelope.log");
}

class OLSLNetworkWorkTest : public testing::UploadTest {};

TEST_F(OLSLNetworkWorkTest, EachFileGoesToTheTargetItsNameCarries) {
  struct Case {
    std::string name;
    // A function and not a path, because several rows use the same target and so the same file
    // name. Each file must be created when its row runs; made together with the table, they would
    // be one file that the first accepted row deletes.
    std::function<fs::path()> file;
    std::optional<std::string> statelessDomain;
    std::vector<Answer> answers;  // then accepted
    std::vector<std::string> expectedTargets;
    bool expectedKept;
  };
  const auto b64 = [](std::string_view text) { return OLUtils::encodeBase64(text); };
  // The full-URL row also stores an imprint host, which shows that the URL wins over it. The URL
  // that only mentions the domain is treated as a plain path, so its whole text follows the
  // primary host and a slash. In the last row byte 0xC3 must be followed by a continuation byte,
  // which 0x28 is not.
  const std::vector<Case> cases = {
      {"a target with its slash joins the imprint's host without a second one",
       [&] { return namedTargetFile(b64("/olpx_push_register")); }, "push.ostrel.brenvik.test", {},
       {"push.ostrel.brenvik.test/olpx_push_register"}, false},
      {"a target without one gets it", [&] { return namedTargetFile(b64("olpx_push_launch")); }, "push.ostrel.brenvik.test",
       {}, {"push.ostrel.brenvik.test/olpx_push_launch"}, false},
      {"without the imprint's host: the primary, then the secondary", [&] { return namedTargetFile(b64("olpx_push_logs")); },
       {}, {statelessFailure()}, {"sl.ostrel.brenvik.test/olpx_push_logs", "sl-backup.ostrel.brenvik.test/olpx_push_logs"},
       false},
      {"both failing keep the file", [&] { return namedTargetFile(b64("olpx_push_logs")); }, {},
       {statelessFailure(), Answer::reset()},
       {"sl.ostrel.brenvik.test/olpx_push_logs", "sl-backup.ostrel.brenvik.test/olpx_push_logs"}, true},
      {"the older layout names the target by its folder", [&] { return endpointFolderFile(b64("/olpx_push_launch")); }, {},
       {}, {"sl.ostrel.brenvik.test/olpx_push_launch"}, false},
      {"a full URL of the log service goes as it is",
       [&] { return namedTargetFile(b64("https://eu.ostrel.brenvik.test/own_path")); }, "push.ostrel.brenvik.test", {},
       {"eu.ostrel.brenvik.test/own_path"}, false},
      {"a URL that only mentions the service's domain goes to the service",
       [&] { return namedTargetFile(b64("https://elsewhere.brenvik.test/?ostrel.brenvik.test")); }, {}, {},
       {"sl.ostrel.brenvik.test/https://elsewhere.brenvik.test/?ostrel.brenvik.test"}, false},
      {"any answer with status 200 deletes the file", [&] { return namedTargetFile(b64("olpx_push_logs")); }, {},
       {{.contentType = "text/html", .body = "<html>"}}, {"sl.ostrel.brenvik.test/olpx_push_logs"}, false},
      {"a target that decodes to nothing is deleted unsent", [&] { return namedTargetFile(""); }, {}, {}, {}, false},
      {"so is (null)", [&] { return namedTargetFile(b64("(null)")); }, {}, {}, {}, false},
      {"so is a name that is not Base64", [&] { return namedTargetFile("%%%%"); }, {}, {}, {}, false},
      {"so is a target that is not UTF-8", [&] { return namedTargetFile(b64("olpx\xc3\x28")); }, {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the "sl_domain_p" of an earlier row would still take the place of the primary
    // and secondary hosts.
    OLConfigureCache::removeObjectForKey("olImprint");
    if (c.statelessDomain) storeImprint({{"sl_domain_p", *c.statelessDomain}});
    testing::Collector collector;
    collector.serveOnDevice(*device_);
    for (const Answer& answer : c.answers) collector.answerNext(answer);
    const fs::path file = c.file();

    OLSLNetworkWork work({file});
    work.main();

    EXPECT_THAT(testing::targetsOf(collector), ElementsAreArray(c.expectedTargets));
    EXPECT_EQ(fs::exists(file), c.expectedKept);
    // Holds for the kept file too: the list says what this run has still to try, while the disk
    // says what waits for a later one.
    EXPECT_THAT(work.envelopeFilePaths(), IsEmpty());
    // Clears away the file of the row where both hosts fail, whose name a later row uses again.
    // For rows whose file is already gone the call just returns false.
    fs::remove(file);
  }
}

TEST_F(OLSLNetworkWorkTest, AFailedFileStaysWhileTheRunGoesOnInTheOrderGiven) {
  const fs::path refused = namedTargetFile(OLUtils::encodeBase64("/olpx_push_register"), 1000);
  // Only a path; no file is written there, so it must add no request and must not stop the run.
  const fs::path gone = OLFileUtility::olStatelessDirectory() / "b2xweA==_p==3.3.1&=2.1_1500_envelope.log";
  const fs::path legacy = endpointFolderFile(OLUtils::encodeBase64("olpx_push_launch"), 3000);
  // Stamped 2000 but listed after the file stamped 3000: the expected targets keep the order of
  // the list, so sorting by age would fail the test.
  const fs::path taken = namedTargetFile(OLUtils::encodeBase64("/olpx_push_logs"), 2000);
  // One failure for each host, both spent on the first file; the files after it are accepted.
  collector_.answerNext(statelessFailure());
  collector_.answerNext(statelessFailure());

  OLSLNetworkWork({refused, gone, legacy, taken}).main();

  EXPECT_THAT(requestTargets(), ElementsAre("sl.ostrel.brenvik.test/olpx_push_register",
                                            "sl-backup.ostrel.brenvik.test/olpx_push_register",
                                            "sl.ostrel.brenvik.test/olpx_push_launch", "sl.ostrel.brenvik.test/olpx_push_logs"));
  EXPECT_TRUE(fs::exists(refused));
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_FALSE(fs::exists(taken));

  // Requests 0 and 1 are the refused file's two attempts, 2 is the older layout's file and 3 the
  // last one.
  const std::vector<testing::CollectedRequest> requests = collector_.requests();
  EXPECT_EQ(requests[0].header("Content-Type"), "ut/p") << "the prefix of the current layout is the kind alone";
  // The kind alone carries no versions, so "p" is followed directly by the device part, while the
  // whole prefix of the older layout gives "p/3.3.1 2.1" before it.
  EXPECT_THAT(requests[0].header("X-Ostrel-Sdk").value_or(""), ::testing::StartsWith("p/iOS/Brenvik/"));
  EXPECT_EQ(requests[2].header("Content-Type"), "ut/p2.1") << "the older layout's name is a whole prefix";
  EXPECT_THAT(requests[2].header("X-Ostrel-Sdk").value_or(""), ::testing::StartsWith("p/3.3.1 2.1/iOS/"));
  EXPECT_EQ(requests[3].body, taken.filename().string());
}

TEST_F(OLSLNetworkWorkTest, WrittenStatelessEnvelopesAndTheFlushGoThroughTheLibrarysUploadMaker) {
  // Installed before anything is built, so that both the upload after a build and the later flush
  // use this work.
  library_->setStatelessUploadMaker(OLSLNetworkWork::uploadMaker());
  activate();
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"token", "t"}}, "olpx_push_register", "p", "3.3.1");
  drain();
  EXPECT_THAT(requestTargets(), ElementsAre("sl.ostrel.brenvik.test/olpx_push_register"));
  EXPECT_THAT(OLFileUtility::statelessEnvelopeFile(), IsEmpty());

  // Put on disk by hand, without the builder, so that only the flush can find it. Its older layout
  // shows that the flush covers that folder too.
  const fs::path waiting = endpointFolderFile(OLUtils::encodeBase64("olpx_push_logs"));
  OLConfigureCache::sharedInstance().flushStatelessFile();
  drain();
  // The collector still lists the first request, so a single new one means that the flush did not
  // send the delivered envelope again.
  EXPECT_THAT(requestTargets(), ElementsAre("sl.ostrel.brenvik.test/olpx_push_register", "sl.ostrel.brenvik.test/olpx_push_logs"));
  EXPECT_FALSE(fs::exists(waiting));
}

}  // namespace
}  // namespace olcommon
