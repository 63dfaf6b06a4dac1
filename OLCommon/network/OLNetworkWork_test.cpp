/*
 * Runs envelope uploads against a scripted collector and checks what was posted, in which order
 * and to which host, which files remain and what was counted. A test queues answers, puts files in
 * the main folder and starts a run, either by calling the work's main() or by having the builder
 * build an envelope; drain() then lets the dispatcher's pending work finish before the checks.
 * Files, saved settings and the collector's request list carry over within a test, so the
 * table-driven test clears or replaces them for each case.
 */
#include "OLCommon/network/OLNetworkWork.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/network/testing/UploadTest.h"
#include "OLCommon/testing/RecordingEnvelopeBuilder.h"
#include "platform/device/Device.h"

namespace olcommon {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Answer;

// These three names differ only in the number after the first underscore, so 1000, 2000 and 3000
// rank them from oldest to newest. Lists given to runUpload follow that order, while the posts are
// expected in the reverse one.
constexpr const char* kOldFile = "a==7.2.5&=2.1_1000_envelope.log";
constexpr const char* kMiddleFile = "a==7.2.5&=2.1_2000_envelope.log";
constexpr const char* kNewFile = "a==7.2.5&=2.1_3000_envelope.log";
// Differs from kOldFile in its leading kind and in "&&" where the others have "&="; the cases
// below expect it at /zcfg instead of /unify_logs.
constexpr const char* kZeroFile = "z==7.2.5&&2.1_1000_envelope.log";

const std::string kPrimaryLogs = "ulogs.ostrel.brenvik.test/unify_logs";
const std::string kSecondaryLogs = "alogs.ostrel.brenvik.test/unify_logs";

// A complete HTTP answer that still counts as a failure, so the run moves on to the next endpoint.
// Answer::reset() and Answer::hang() cover the failures without an answer.
Answer failing() { return {.status = 500, .contentType = "text/plain", .body = "busy"}; }

class OLNetworkWorkTest : public testing::UploadTest {
 protected:
  // Runs one upload of these files of the main folder (oldest first) as the builder starts it,
  // with `dispatcherBuilder` answering the dispatcher's events that follow.
  void runUpload(const std::vector<std::string>& names, std::shared_ptr<EnvelopeBuilding> dispatcherBuilder) {
    // The settings, made on first use, follow reachability and ask for idle work once: not the run's.
    OLConfigureCache::sharedInstance();
    // Lets that idle request finish while this run's files do not exist yet and the recorder is
    // not installed. Later it could upload the files itself or add an isReadyBuild call to the
    // ones counted.
    drain();
    std::vector<fs::path> files;
    for (const std::string& name : names) files.push_back(testing::waitingFile(OLFileUtility::ostrelDirectory(), name));
    // Two builders are in play: this one answers the dispatcher's events, while the fixture's own
    // builder() holds the job flag of the run. With a recorder here, the events a run sends can be
    // counted without starting another build or upload.
    library_->setEnvelopeBuilder(std::move(dispatcherBuilder));
    // main() is called directly here, so the flag is raised by hand; otherwise the check after the
    // run would pass even if the run never cleared it.
    builder().setJobRunning(true);
    OLNetworkWork(std::move(files), builder().weak_from_this()).main();
    EXPECT_FALSE(builder().jobRunning()) << "the run ended its job";
    // The run leaves events with the dispatcher. They have to be handled before a caller counts
    // idle requests and cache replays.
    drain();
  }
};

TEST_F(OLNetworkWorkTest, EachFileGoesNewestFirstToItsEndpointsUntilOneFails) {
  // The two counters count requests, not files: a file that fails on the primary and is accepted
  // by the secondary adds one to each. An empty imprint or an absent experimentDOM means that
  // nothing is stored for the case.
  struct Case {
    std::string name;
    std::vector<std::string> files;  // oldest first
    std::map<std::string, std::optional<std::string>> imprint;
    std::optional<int> experimentDOM;
    std::vector<Answer> answers;  // then accepted
    std::vector<std::string> expectedTargets;
    std::vector<std::string> expectedLeft;
    bool expectedIdleRequest;
    std::size_t expectedCacheReplays;
    std::int64_t expectedSuccesses, expectedFailures;
  };
  const std::string kEuropeLogs = "eu.ostrel.brenvik.test/unify_logs";
  // In the first row the newest file is accepted at once (1 success), the middle one fails at both
  // hosts (2 failures) and the run stops, so two files stay and neither an idle request nor a
  // replay follows. Removal and success are separate matters: the Thrift answer that does not
  // parse removes its file yet counts 1 failure. Its body contains a zero byte, so the length 7 is
  // passed; without it std::string would end at that byte.
  const std::vector<Case> cases = {
      {"the second of three fails: the oldest is not tried", {kOldFile, kMiddleFile, kNewFile}, {}, {},
       {Answer::accepted(), failing(), failing()}, {kPrimaryLogs, kPrimaryLogs, kSecondaryLogs},
       {kOldFile, kMiddleFile}, false, 0, 1, 2},
      {"every file delivered: one replay of the cache after the last", {kOldFile, kMiddleFile, kNewFile}, {}, {}, {},
       {kPrimaryLogs, kPrimaryLogs, kPrimaryLogs}, {}, true, 1, 3, 0},
      {"200 with another content type keeps the file", {kOldFile}, {}, {},
       {{.contentType = "text/plain", .body = "ok"}, {.contentType = "text/plain", .body = "ok"}},
       {kPrimaryLogs, kSecondaryLogs}, {kOldFile}, false, 0, 0, 2},
      {"an empty Thrift answer keeps the file", {kOldFile}, {}, {}, {{.body = ""}, {.body = ""}},
       {kPrimaryLogs, kSecondaryLogs}, {kOldFile}, false, 0, 0, 2},
      {"a Thrift answer that does not parse is taken and counted failed", {kOldFile}, {}, {},
       {{.body = std::string("\x0b\x00\x01\xff\xff\xff\x7f", 7)}}, {kPrimaryLogs}, {}, true, 1, 0, 1},
      {"a reset on the primary goes on to the secondary", {kOldFile}, {}, {}, {Answer::reset()},
       {kPrimaryLogs, kSecondaryLogs}, {}, true, 1, 1, 1},
      {"the zero envelope goes to /zcfg, primary first, whatever the experiment", {kZeroFile}, {}, 0, {},
       {"ulogs.ostrel.brenvik.test/zcfg"}, {}, true, 1, 1, 0},
      {"the zero envelope takes the imprint's oversea hosts", {kZeroFile}, {{"oversea_domain_s", "eu.ostrel.brenvik.test"}}, {},
       {failing()}, {"ulogs.ostrel.brenvik.test/zcfg", "eu.ostrel.brenvik.test/zcfg"}, {}, true, 1, 1, 1},
      {"a server that never answers is given up", {kOldFile}, {}, {}, {Answer::hang()}, {kPrimaryLogs, kSecondaryLogs},
       {}, true, 1, 1, 1},
      {"experiment group 0 tries the secondary first", {kOldFile}, {}, 0, {}, {kSecondaryLogs}, {}, true, 1, 1, 0},
      {"experiment group 1 keeps the order", {kOldFile}, {}, 1, {}, {kPrimaryLogs}, {}, true, 1, 1, 0},
      {"domain_p replaces the primary host, the secondary stays", {kOldFile}, {{"domain_p", "eu.ostrel.brenvik.test"}}, {},
       {failing()}, {kEuropeLogs, kSecondaryLogs}, {}, true, 1, 1, 1},
      {"an empty domain_p keeps the default", {kOldFile}, {{"domain_p", ""}}, {}, {}, {kPrimaryLogs}, {}, true, 1, 1, 0},
      {"a domain_p that holds more than a host keeps the default", {kOldFile},
       {{"domain_p", "eu.ostrel.brenvik.test/steal?x="}}, {}, {}, {kPrimaryLogs}, {}, true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A relaunch drops what the library holds in memory, but files and saved settings outlive it,
    // so the next lines remove those one by one.
    relaunchLibrary();
    for (const fs::path& file : mainFiles()) fs::remove(file);
    // The counters are compared with absolute values and must start from nothing. A leftover
    // experiment group 0 would turn the next case to the secondary host first, and a leftover
    // imprint would replace its hosts.
    for (const char* key : {internal::kSuccessfulRequestsKey, internal::kFailedRequestsKey, internal::kExperimentDOMKey,
                            internal::kImprintKey}) {
      OLConfigureCache::removeObjectForKey(key);
    }
    if (!c.imprint.empty()) storeImprint(c.imprint);
    // Tests presence, not value: group 0 is a real group and is stored, which differs from having
    // no group at all.
    if (c.experimentDOM) OLConfigureCache::setObject(*c.experimentDOM, internal::kExperimentDOMKey);
    // A new collector for each case starts with no recorded requests and no unused answers, for
    // instance when an earlier case stopped before it took all of its own.
    testing::Collector collector;
    collector.serveOnDevice(*device_);
    for (const Answer& answer : c.answers) collector.answerNext(answer);
    // A server that never answers costs the whole timeout: a shorter one there, still long enough for
    // a connection and its TLS handshake on a loaded machine.
    const bool hangs = std::any_of(c.answers.begin(), c.answers.end(),
                                   [](const Answer& answer) { return answer.kind == Answer::Kind::hang; });
    // Set in each pass, not just for the hanging case, so that the 1.5 does not carry over to the
    // cases after it. The last row has no hanging answer and so leaves kTestUploadTimeout in
    // place.
    internal::setUploadTimeout(hangs ? 1.5 : kTestUploadTimeout);

    const auto recorder = std::make_shared<testing::RecordingEnvelopeBuilder>();
    runUpload(c.files, recorder);

    // Order and repetition both count here: a file that fails on the primary shows up twice, once
    // for each host tried.
    EXPECT_THAT(testing::targetsOf(collector), ElementsAreArray(c.expectedTargets));
    EXPECT_THAT(names(mainFiles()), ElementsAreArray(c.expectedLeft));
    // Only an idle request (type 2) asks whether a build may start; only a replay loads the cache.
    EXPECT_EQ(recorder->callsNamed("isReadyBuild").size(), c.expectedIdleRequest ? 1u : 0u);
    EXPECT_EQ(recorder->callsNamed("loadCacheData").size(), c.expectedCacheReplays);
    EXPECT_EQ(counter(internal::kSuccessfulRequestsKey), c.expectedSuccesses);
    EXPECT_EQ(counter(internal::kFailedRequestsKey), c.expectedFailures);
  }
}

TEST_F(OLNetworkWorkTest, AFileIsPostedWithTheFourFieldsInOrderAndTheRequestIsCounted) {
  activate();
  // Two failures use up both hosts for the first file. Requests 0 and 1 are therefore the "ta"
  // file's, and request 2 is kOldFile's, which no queued answer is left for and which is accepted.
  collector_.answerNext(failing());
  collector_.answerNext(failing());
  runUpload({"ta==7.2.5&&2.1_1000_envelope.log"}, builder_);
  // Moves the device's clock on by 60 seconds between the runs, so the two posts can be told apart
  // below: by 60000 in the X-Ostrel-UTC field and by 60 in the saved post times.
  device_->dispatch().runFor(60);
  runUpload({kOldFile}, builder_);

  const std::vector<testing::CollectedRequest> requests = collector_.requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string device = "/iOS/Brenvik/" + OLUtils::deviceModelString() + "/" + OLUtils::osVersionString() + " " +
                             OLUtils::md5(testing::kEnvelopeTestAppKey);
  // Keeps the fields named here in the order they were sent. Other headers of the request, such as
  // Host, would otherwise make the exact ElementsAre comparisons fail.
  const auto ownFields = [](const testing::CollectedRequest& request) {
    network::Headers own;
    for (const auto& field : request.headers) {
      if (field.first.starts_with("X-Ostrel") || field.first == "Msg-Type" || field.first == "Content-Type") own.push_back(field);
    }
    return own;
  };
  // The name "ta==7.2.5&&2.1" gives a Content-Type of the kind alone, "ut/ta", while both versions
  // still go into X-Ostrel-Sdk as "ta/7.2.5 2.1". The time is that of the first run, hence the
  // 60000 taken off.
  EXPECT_THAT(ownFields(requests[0]),
              ElementsAre(std::pair("Msg-Type", "envelope/json"), std::pair("Content-Type", "ut/ta"),
                          std::pair("X-Ostrel-Sdk", "ta/7.2.5 2.1" + device),
                          std::pair("X-Ostrel-UTC", std::to_string(OLUtils::UTCIntervalMS() - 60000))));
  // With "&=" in the name the last version joins the kind: "a==7.2.5&=2.1" becomes "ut/a2.1". The
  // X-Ostrel-Sdk field is built the same way for both separators.
  EXPECT_THAT(ownFields(requests[2]),
              ElementsAre(std::pair("Msg-Type", "envelope/json"), std::pair("Content-Type", "ut/a2.1"),
                          std::pair("X-Ostrel-Sdk", "a/7.2.5 2.1" + device),
                          std::pair("X-Ostrel-UTC", std::to_string(OLUtils::UTCIntervalMS()))));
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].body, kOldFile) << "the file's bytes as they are";

  const double now = device_->clock().secondsSince1970();
  relaunchLibrary();  // the bookkeeping below was saved, not only kept in memory
  // The two kinds of file keep their post times under separate keys, so the later post of the "a"
  // file leaves the earlier time of the "ta" file as it was.
  EXPECT_EQ(OLConfigureCache::objectWithKey("olSBLastPostInterval"), now - 60) << "kept though the post failed";
  EXPECT_EQ(OLConfigureCache::objectWithKey(internal::kLastPostIntervalKey), now);
  // One failure for each host that refused the first file, although it was a single file.
  EXPECT_EQ(counter(internal::kFailedRequestsKey), 2);
  EXPECT_EQ(counter(internal::kSuccessfulRequestsKey), 1);
  EXPECT_GT(counter(internal::kLastRequestSpentKey), 0) << "a TLS exchange takes at least a millisecond";
}

TEST_F(OLNetworkWorkTest, ARunKeepsOneConnectionPerHostWhereTheServerKeepsItOpen) {
  collector_.keepConnections();
  // This one failure makes the first run use both hosts: kNewFile goes to the primary and then the
  // secondary, and kOldFile returns to the primary.
  collector_.answerNext(failing());
  runUpload({kOldFile, kNewFile}, builder_);
  runUpload({kMiddleFile}, builder_);

  std::vector<std::string> seen;
  for (const testing::CollectedRequest& request : collector_.requests()) {
    seen.push_back(request.host + " " + std::to_string(request.connection));
  }
  // Connection 1 serves the primary for both files of the first run, and connection 2 the
  // secondary. The second run reaches the same primary on connection 3, so connections belong to a
  // run and not to the library.
  EXPECT_THAT(seen, ElementsAre("ulogs.ostrel.brenvik.test 1", "alogs.ostrel.brenvik.test 2",
                                "ulogs.ostrel.brenvik.test 1", "ulogs.ostrel.brenvik.test 3"))
      << "the next run opens its own";
  EXPECT_THAT(mainFiles(), IsEmpty());
}

TEST_F(OLNetworkWorkTest, WhatIsNoEnvelopeTheLibraryMadeIsRemovedNeverPostedOrFollowed) {
  drain();  // the settings' own idle request, made with them, must not find the file below
  const fs::path folder = OLFileUtility::ostrelDirectory();
  const fs::path directory = folder / kMiddleFile;
  ASSERT_TRUE(foundation::createDirectory(directory));
  const fs::path outside = testing::waitingFile(device_.root(), "outside");
  fs::create_symlink(outside, folder / kNewFile);
  const fs::path fifo = folder / "a==7.2.5&=2.1_2500_envelope.log";
  // Opening a FIFO for reading normally blocks until something opens it for writing, so a run that
  // simply opened this path would never return.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One byte above the limit, to be deleted unsent; the next file has exactly the limit and must
  // still be posted. Together they pin the comparison to the byte.
  const fs::path huge = testing::waitingFile(folder, "a==7.2.5&=2.1_2600_envelope.log",
                                             std::string(OLEnvelopeBuild::kMaxEnvelopeBytes + 1, 'x'));
  testing::waitingFile(folder, "a==7.2.5&=2.1_2700_envelope.log", std::string(OLEnvelopeBuild::kMaxEnvelopeBytes, 'x'));
  // The run takes this list from its end: first the missing file and the link, last kOldFile.
  // Reaching kOldFile proves that none of the unusable entries stopped the run.
  std::vector<fs::path> files = {folder / kOldFile, directory, fifo, huge, folder / "a==7.2.5&=2.1_2700_envelope.log",
                                 folder / kNewFile, folder / "gone_1_envelope.log"};
  testing::waitingFile(folder, kOldFile);
  collector_.answer(Answer::accepted({{"note", "no activation"}}));
  builder().setJobRunning(true);
  // Kept in a variable, unlike in runUpload, because the list of remaining paths is read after the
  // run.
  OLNetworkWork work(std::move(files), builder().weak_from_this());
  work.main();
  drain();

  EXPECT_THAT(requestTargets(), ElementsAre(kPrimaryLogs, kPrimaryLogs)) << "the largest envelope the builder makes, then the old file";
  EXPECT_EQ(collector_.requests().at(1).body, kOldFile);
  EXPECT_THAT(work.envelopeFilePaths(), IsEmpty());
  EXPECT_FALSE(builder().jobRunning());
  EXPECT_THAT(OLFileUtility::itemsInDir(folder, kEnvelopeFileSuffix), IsEmpty());
  for (const fs::path& gone : {directory, fifo, huge, folder / kNewFile}) {
    // symlink_status looks at the link itself. Plain fs::exists would follow it, and a link left
    // behind without its target would pass as removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone.filename();
  }
  EXPECT_TRUE(fs::exists(outside)) << "what the link pointed to is left alone";
  // The directory, the FIFO and the link. The path that never existed adds no such line.
  EXPECT_EQ(logManager_.linesWithFormat("The envelope %@ is not a regular file; it was removed.").size(), 3u);
  EXPECT_EQ(logManager_.linesWithFormat("The envelope %@ takes %@ bytes, more than any envelope; it was deleted unsent.").size(), 1u);
}

// A device first launched offline keeps its files; they must go once the network is back, though
// every new build is refused while they wait.
TEST_F(OLNetworkWorkTest, FilesLeftByAnOfflineRunGoWhenTheNetworkReturns) {
  activate();
  // The settings hold a network status of their own beside the device's connection, so the test
  // changes both together, here and when the network returns.
  OLConfigureCache::sharedInstance().setENetStatus(0);
  device_->setConnection(device::ConnectionKind::none);
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"event", "offline"}});
  drain();
  // The envelope was written although nothing could be sent; this is the file that has to go
  // later.
  ASSERT_EQ(mainFiles().size(), 1u);
  EXPECT_THAT(collector_.requests(), IsEmpty());

  device_->setConnection(device::ConnectionKind::wifi);
  OLConfigureCache::sharedInstance().setENetStatus(1);
  // Sends the idle request with reachability as its stated source. No new envelope is built, so
  // the post that follows can only be the waiting file's.
  OLWorkDispatch::sendEvent(nlohmann::json{{kIdleFromKey, kIdleFromReachability}}, kEventIdleEnvelope, nullptr);
  drain();

  ASSERT_THAT(requestTargets(), ElementsAre(kPrimaryLogs));
  ASSERT_TRUE(collector_.requests()[0].envelope);
  EXPECT_NE(collector_.requests()[0].envelope.value().text.find("offline"), std::string::npos);
  EXPECT_THAT(mainFiles(), IsEmpty());
  EXPECT_FALSE(builder().jobRunning());
}

// Every envelope's header carries the stored imprint: one that outgrew the envelope would have
// every later envelope deleted as too large, and the server could never send a smaller one.
TEST_F(OLNetworkWorkTest, UploadsGoOnAfterAnAnswerWhoseImprintIsTooLargeToKeep) {
  activate();
  // The imprint in this answer carries 320000 characters under "noise", which the library must
  // refuse to store while still treating the upload as delivered.
  collector_.answerNext(Answer::accepted({{"noise", testing::noise(320000)}}));
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"event", "first"}});
  drain();
  builder().maxDataSpace();  // as the dispatcher asks before each report: the header takes the imprint
  builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"event", "second"}});
  drain();

  const std::vector<testing::CollectedRequest> requests = collector_.requests();
  // Two requests mean that the second envelope was sent and not deleted for its size.
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_TRUE(requests[1].envelope);
  EXPECT_NE(requests[1].envelope.value().text.find("second"), std::string::npos);
  EXPECT_THAT(mainFiles(), IsEmpty());
  EXPECT_EQ(OLEnvelopeBuild::imprintProperty("noise"), std::nullopt);
}

}  // namespace
}  // namespace olcommon
