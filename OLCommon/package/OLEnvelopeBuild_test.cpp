/*
 * Tests the envelope builder from the outside: a header and a content object go in, and the checks
 * read the files left on disk, the returned body, the logged lines and the stored settings.
 * probeEnvelopeFile() opens a written file again, so that its fields and its body can be compared
 * with the result of the build. The tests lean on a clock that moves only when they say so,
 * because file names end in the millisecond of the build. Builds made in one test share the
 * library's directory, the configuration cache and that clock, so loops clear the files, and where
 * names matter move the clock, between rounds.
 */
#include "OLCommon/package/OLEnvelopeBuild.h"

#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "OLCommon/package/testing/EnvelopeProbe.h"
#include "platform/foundation/Files.h"

namespace olcommon {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using testing::probeEnvelopeFile;

// Every envelope file below the library's directory, relative to it.
std::vector<std::string> allEnvelopeFiles() {
  // Directory iteration has no fixed order, so the list is sorted before anyone compares it. The
  // relative path keeps the subfolder, as in "sessionstart/2.1_1_envelope.log".
  std::vector<std::string> files;
  const fs::path hidden = OLFileUtility::ostrelDirectory();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(hidden)) {
    if (entry.path().string().ends_with("_envelope.log")) files.push_back(entry.path().lexically_relative(hidden).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The list is complete before the first removal, so no directory is changed while it is being
// walked. Subfolders themselves stay.
void removeEnvelopeFiles() {
  for (const std::string& file : allEnvelopeFiles()) fs::remove(OLFileUtility::ostrelDirectory() / file);
}

// Matches the name of an envelope only while the clock still stands where it stood at the build,
// so call it before advanceClock().
std::string nowText() { return std::to_string(OLUtils::UTCIntervalMS()); }

class OLEnvelopeBuildTest : public testing::EnvelopeLayerTest {};

TEST_F(OLEnvelopeBuildTest, AnActivatedDeviceWritesASmallBodyAsOneEnvelopeFile) {
  activate();
  const nlohmann::json result =
      builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, {{"events", {1, 2}}, {"sessions", "s"}});
  EXPECT_FALSE(result.contains("exception")) << result;
  EXPECT_EQ(result["events"], nlohmann::json({1, 2}));
  EXPECT_EQ(result["header"]["app_version"], "2.1");
  ASSERT_THAT(mainFiles(), SizeIs(1));
  EXPECT_EQ(mainFiles()[0].filename(), "a==7.2.5&=2.1_" + nowText() + "_envelope.log");
  // An activated device with no older rows waiting writes straight to a file and leaves nothing in
  // the upload cache.
  EXPECT_EQ(builder().cacheRowCount(), 0);

  testing::ProbedEnvelope probed = probeEnvelopeFile(mainFiles()[0]);
  EXPECT_EQ(probed.body, result);
  EXPECT_EQ(probed.envelope.version(), "V1.0");
  EXPECT_EQ(probed.envelope.address(), testing::kEnvelopeTestAppKey);
  EXPECT_EQ(probed.envelope.serial_num(), 1);
  // The envelope carries whole seconds, the file name milliseconds: 1999 ms would be second 1
  // inside.
  EXPECT_EQ(probed.envelope.ts_secs(), static_cast<std::int32_t>(OLUtils::UTCIntervalMS() / 1000));
}

TEST_F(OLEnvelopeBuildTest, TheSerialNumberLivesInAFileOfItsOwnAndTakesOverTheNumberOfTheDefaults) {
  const fs::path file = device_->preferencesPath() / "olSerialNum.counter";
  // Builds one envelope and returns the serial number found in it. Clearing the files first makes
  // that envelope the only one, and -1 stands for a build that left no file or several, so the
  // comparison fails without reading a missing file.
  auto nextSerial = [&] {
    removeEnvelopeFiles();
    advanceClock();
    builder().buildEnvelopeWithHeader({}, {{"n", 1}}, std::nullopt, "a", "7.2.5");
    return mainFiles().size() == 1 ? probeEnvelopeFile(mainFiles()[0]).envelope.serial_num() : -1;
  };
  activate();
  OLConfigureCache::setObject(41, "olSerialNum");  // where an earlier version kept it
  EXPECT_EQ(nextSerial(), 41);
  EXPECT_EQ(OLConfigureCache::objectWithKey("olSerialNum"), std::nullopt) << "moved into the file";
  // The file holds the next number to give out, not the last one used: envelope 41 leaves "42".
  EXPECT_EQ(foundation::readFile(file), "42\n");
  EXPECT_EQ(nextSerial(), 42);
  relaunchLibrary();
  EXPECT_EQ(nextSerial(), 43) << "the file outlasts the process";

  // Unreadable text counts as no number at all: the next envelope gets 1 and the file is rewritten
  // with 2. The relaunch is needed so that the number is read from the file again.
  ASSERT_TRUE(foundation::writeFileAtomically(file, "junk"));
  relaunchLibrary();
  EXPECT_EQ(nextSerial(), 1) << "a damaged file starts again";
  EXPECT_EQ(foundation::readFile(file), "2\n");
}

TEST_F(OLEnvelopeBuildTest, TheImprintsCodexOrElseTheSwitchDecidesEncryption) {
  struct Case {
    std::optional<std::string> codex;
    bool switchOn;
    bool encrypted;
  };
  // "0" and "1" settle the matter whatever the switch says. With no codex, or with another value
  // such as "2", the switch decides, which is why those rows come out differently for on and off.
  const Case cases[] = {
      {std::nullopt, false, false}, {std::nullopt, true, true}, {"0", false, false}, {"0", true, false},
      {"1", false, true},           {"1", true, true},          {"2", false, false}, {"2", true, true},
  };
  activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codex.value_or("unset") + (c.switchOn ? " switch on" : " switch off"));
    removeEnvelopeFiles();
    if (c.codex) {
      storeImprint({{"codex", c.codex}});
    } else {
      // The imprint is removed here, since one left by an earlier test row would still carry its
      // codex.
      OLConfigureCache::removeObjectForKey("olImprint");
    }
    setEncryptionSwitch(c.switchOn);
    const nlohmann::json result = builder().buildEnvelopeWithHeader({}, {{"n", 1}}, std::nullopt, "a", "7.2.5");
    ASSERT_THAT(mainFiles(), SizeIs(1));
    testing::ProbedEnvelope probed = probeEnvelopeFile(mainFiles()[0]);
    EXPECT_EQ(probed.envelope.codex(), c.encrypted ? 1 : 0);
    // The decoded body has to equal the result in both modes, so encryption must not change what
    // is read back.
    EXPECT_EQ(probed.body, result);
  }
}

TEST_F(OLEnvelopeBuildTest, FileNamesCarryTypeVersionAndAppVersionInEachPlace) {
  // One way of building an envelope and the start of the file name it must give, including the
  // subfolder. The millisecond and the ending are added at the check.
  struct Case {
    std::string name;
    std::function<nlohmann::json()> build;
    std::string prefix;
  };
  const nlohmann::json content = {{"n", 1}};
  const nlohmann::json app = {{"app_version", "2.1 beta"}};
  const nlohmann::json session = {{"st", "1"}, {"sdk_version", "7.2.5"}, {"app_version", "2.1"}};
  // An empty type and version fall back to "ol" and "0.0.0", and the space of "2.1 beta" becomes
  // "%20". Only the text "1" under "st" makes a session start in buildEnvelopeWithExtHeader(). A
  // path turns into a subfolder when it is "sessionstart"; the stateless path is put into the name
  // as Base64, so "olpx_push_register" reads "b2xweF9wdXNoX3JlZ2lzdGVy".
  const std::vector<Case> cases = {
      {"analytics", [&] { return builder().buildEnvelopeWithExtHeader(app, content); }, "a==7.2.5&=2.1%20beta_"},
      {"defaults", [&] { return builder().buildEnvelopeWithHeader(app, content, std::nullopt, "", ""); },
       "ol==0.0.0&=2.1%20beta_"},
      {"session start", [&] { return builder().buildEnvelopeWithExtHeader(session, content, "sessionstart"); },
       "sessionstart/ta==7.2.5&&2.1_"},
      {"subfolder", [&] { return builder().buildEnvelopeWithHeader({{"st", "0"}, {"app_version", "2.1"}}, content, "sessionstart"); },
       "sessionstart/2.1_"},
      {"st as a number", [&] { return builder().buildEnvelopeWithHeader({{"st", 1}, {"app_version", "2.1"}}, content, "sessionstart"); },
       "sessionstart/2.1_"},
      {"activation", [&] { return builder().buildZeroEnvelopeWithExtHeader({{"app_version", "2.1"}}, content); },
       "z==7.2.5&&2.1_"},
      {"stateless",
       [&] { return builder().buildEnvelopeWithExtHeader({{"app_version", "2.1"}}, content, "olpx_push_register", "p", "3.3.1"); },
       "olstateless/b2xweF9wdXNoX3JlZ2lzdGVy_p==3.3.1&=2.1_"},
  };
  activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeEnvelopeFiles();
    const nlohmann::json result = c.build();
    EXPECT_FALSE(result.contains("exception")) << result;
    // Looks through the whole tree and not just the main folder, so an envelope in the wrong
    // folder, or a second copy, fails as well. The clock moves only afterwards, because nowText()
    // must still give the millisecond of the build.
    EXPECT_THAT(allEnvelopeFiles(), ElementsAre(c.prefix + nowText() + "_envelope.log"));
    advanceClock();
  }
  // A path that is present but empty builds nothing: the result is an empty object, without an
  // exception code.
  EXPECT_EQ(builder().buildEnvelopeWithExtHeader(app, content, std::string()), nlohmann::json::object());
}

TEST_F(OLEnvelopeBuildTest, EnvelopesOfOneMillisecondEachGetAFile) {
  activate();
  const std::uint64_t now = OLUtils::UTCIntervalMS();
  for (int i = 0; i < 4; ++i) {
    const nlohmann::json result = builder().buildEnvelopeWithExtHeader({{"app_version", "1.0"}}, {{"n", i}});
    EXPECT_FALSE(result.contains("exception")) << result;
  }
  std::vector<std::string> expected;
  // When a name is taken, the millisecond in it counts up to the next free one. Four builds at
  // 5000 give 5000, 5001, 5002 and 5003, which also keeps the files in the order of their
  // building.
  for (std::uint64_t ms = now; ms < now + 4; ++ms) expected.push_back("a==7.2.5&=1.0_" + std::to_string(ms) + "_envelope.log");
  EXPECT_EQ(names(mainFiles()), expected);
  for (int i = 0; i < 4; ++i) {
    testing::ProbedEnvelope probed = probeEnvelopeFile(mainFiles()[i]);
    EXPECT_EQ(probed.body["n"], i);
    EXPECT_EQ(probed.envelope.ts_secs(), static_cast<std::int32_t>(now / 1000)) << "the time inside stays";
  }
}

TEST_F(OLEnvelopeBuildTest, ABodyOfMoreThanTwoMebibytesOfJSONIsRefused) {
  // The JSON around the text, {"d":"","header":{}}, takes 20 bytes, and each "x" adds exactly one.
  // A text of 2097132 characters therefore gives the largest body allowed, 2097152 bytes, and one
  // more is refused with 113. The header is part of the count because the builder adds it to the
  // body.
  const std::string frame = OLUtils::JSONFragment({{"d", ""}, {"header", nlohmann::json::object()}}).value();
  for (const std::size_t length : {std::size_t{2097152}, std::size_t{2097153}}) {
    removeEnvelopeFiles();
    const nlohmann::json content = {{"d", std::string(length - frame.size(), 'x')}};
    const nlohmann::json result = builder().buildEnvelopeWithHeader({}, content, std::nullopt, "a", "7.2.5");
    if (length == 2097152) {
      EXPECT_FALSE(result.contains("exception"));
      EXPECT_THAT(mainFiles(), SizeIs(1));
    } else {
      EXPECT_EQ(result.value("exception", 0), 113);
      EXPECT_THAT(mainFiles(), SizeIs(0));
    }
  }
}

struct SizedEnvelope {
  std::size_t size;
  bool kept;
};

// The envelope of a body whose one text has `length` characters of noise: its size and whether its
// file was kept (the file is removed again).
SizedEnvelope envelopeSizeFor(std::size_t length, const testing::RecordingLogManager& logs) {
  const std::string noise = testing::noise(length);
  removeEnvelopeFiles();
  // The log keeps the lines of earlier calls, so the count from before tells whether this call
  // added exactly one.
  const std::size_t refusedBefore = logs.linesWithFormat("common_envelope_error6").size();
  const nlohmann::json result = OLEnvelopeBuild::sharedInstance().buildEnvelopeWithHeader({}, {{"d", noise}}, std::nullopt, "a", "7.2.5");
  // A refused envelope has no file left to measure, so its size comes from the first argument of
  // the newest log line.
  if (result.contains("exception")) {
    auto refused = logs.linesWithFormat("common_envelope_error6");
    EXPECT_EQ(refused.size(), refusedBefore + 1);
    EXPECT_EQ(result["exception"], 114);
    EXPECT_TRUE(OLFileUtility::envelopeFiles().empty());
    return {refused.back().arguments[0].get<std::size_t>(), false};
  }
  const std::size_t size = fs::file_size(OLFileUtility::envelopeFiles().at(0));
  removeEnvelopeFiles();
  return {size, true};
}

TEST_F(OLEnvelopeBuildTest, AnEnvelopeOf204800BytesIsKeptAndOneByteMoreIsDeleted) {
  // Fixes the codex, so that the switch cannot alter the envelopes while their size is being
  // searched.
  storeImprint({{"codex", "0"}});
  std::size_t length = 240000;
  SizedEnvelope envelope = envelopeSizeFor(length, logManager_);
  // Compression makes the size hard to predict from the length, so the search closes in on it. A
  // size of 200000 is 4800 short and adds 5760 characters; within 8 bytes it goes one character at
  // a time. The gap is signed because the size may also overshoot, and 60 steps bound the search.
  for (int step = 0; step < 60 && envelope.size != 204800; ++step) {
    const auto gap = static_cast<std::ptrdiff_t>(204800) - static_cast<std::ptrdiff_t>(envelope.size);
    length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(length) + (std::abs(gap) > 8 ? gap * 6 / 5 : (gap > 0 ? 1 : -1)));
    envelope = envelopeSizeFor(length, logManager_);
  }
  ASSERT_EQ(envelope.size, 204800u) << "no body of that size found";
  EXPECT_TRUE(envelope.kept);
  while (envelope.size == 204800) envelope = envelopeSizeFor(++length, logManager_);
  // Several lengths can give the same size, so the loop above walks past all of them; the first
  // size after 204800 must be 204801 for the limit to be tested exactly.
  EXPECT_EQ(envelope.size, 204801u);
  EXPECT_FALSE(envelope.kept);
}

TEST_F(OLEnvelopeBuildTest, ContentSpaceIsWhatTheBaseHeaderLeaves) {
  // Without activation the space is a fixed number, 3500 less than the 2096640 from which the
  // header's JSON is taken afterwards.
  EXPECT_EQ(builder().maxDataSpace(), 2093140) << "before activation the header is empty";
  activate();
  nlohmann::json header;
  OLBuildPayload::buildBaseheader(header);
  EXPECT_EQ(builder().maxDataSpace(), 2096640 - static_cast<std::int64_t>(OLUtils::JSONFragment(header)->size()));
}

TEST_F(OLEnvelopeBuildTest, AnUploadTakesTheHundredNewestWaitingFiles) {
  // The names run from 1000 to 1102, all with four digits, so that order by name is order by age.
  // The hundred newest begin at 1003, and each of the three dropped files leaves one warning.
  for (int i = 0; i < 103; ++i) {
    ASSERT_TRUE(foundation::writeFile(OLFileUtility::ostrelDirectory() / ("a==7.2.5&=1.0_" + std::to_string(1000 + i) + "_envelope.log"), "x"));
  }
  // The upload queue is held, so that the run cannot end before the checks of its start.
  std::promise<void> release;
  builder().networkerQueue().addOperation([held = release.get_future().share()] { held.wait(); });
  builder().preparePerformLog();
  EXPECT_TRUE(builder().jobRunning());
  EXPECT_THAT(mainFiles(), SizeIs(100));
  EXPECT_EQ(mainFiles().front().filename(), "a==7.2.5&=1.0_1003_envelope.log");
  EXPECT_THAT(logManager_.linesWithFormat("common_envelope_warn1"), SizeIs(3));
  EXPECT_FALSE(builder().isReadyBuild());
  // Must come before drain(), since the held operation would otherwise keep the upload queue from
  // finishing.
  release.set_value();
  drain();
  EXPECT_FALSE(builder().jobRunning()) << "the upload run ended";
}

TEST_F(OLEnvelopeBuildTest, ANewEnvelopeWaitsForTheNetworkTheUploadAndEveryWaitingFile) {
  EXPECT_TRUE(builder().isReadyBuild());
  builder().setJobRunning(true);
  EXPECT_FALSE(builder().isReadyBuild());
  builder().setJobRunning(false);

  device_->setConnection(device::ConnectionKind::none);
  // The remembered status is cleared along with the connection. Nothing here sets it again once
  // wifi is back, yet the builder has to be ready again.
  OLConfigureCache::sharedInstance().setENetStatus(0);
  EXPECT_FALSE(builder().isReadyBuild());
  device_->setConnection(device::ConnectionKind::wifi);

  const fs::path folder = OLFileUtility::ostrelDirectory() / "sessionstart";
  ASSERT_TRUE(foundation::createDirectory(folder));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(foundation::writeFile(folder / ("2.1_" + std::to_string(i) + "_envelope.log"), "x"));
  EXPECT_TRUE(builder().isReadyBuild()) << "files of a folder nobody registered do not count";
  // Registering the folder with room for two makes its files count. Of the three, the oldest,
  // "2.1_0", is gone and the two left fill the folder, so no new envelope may be built.
  OLEnvelopeBuild::setEnvelopeSubFolder("sessionstart", 2);
  EXPECT_FALSE(builder().isReadyBuild());
  EXPECT_THAT(names(filesIn("sessionstart")), ElementsAre("2.1_1_envelope.log", "2.1_2_envelope.log"));
}

TEST_F(OLEnvelopeBuildTest, TheSignatureIsMadeOnceAndADamagedOneIsReplaced) {
  struct Case {
    std::string name;
    nlohmann::json stored;
  };
  // Two kinds of damage: bytes of the wrong length, and a value that is no binary at all, however
  // long its text.
  const Case cases[] = {
      {"none", nullptr},
      {"five bytes", nlohmann::json::binary({1, 2, 3, 4, 5})},
      {"a text", "0123456789abcdef0123456789abcdef"},
  };
  activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeEnvelopeFiles();
    OLConfigureCache::removeObjectForKey("olSignature");
    OLConfigureCache::setObject(c.stored, "olSignature");
    // Without a usable signature the probability is 0. Index 28 lies beyond what five bytes can
    // offer.
    EXPECT_EQ(OLBuildPayload::calcProbWithSigIndex(28), 0);
    builder().buildEnvelopeWithHeader({}, {{"n", 1}}, std::nullopt, "a", "7.2.5");
    advanceClock();
    builder().buildEnvelopeWithHeader({}, {{"n", 2}}, std::nullopt, "a", "7.2.5");
    ASSERT_THAT(mainFiles(), SizeIs(2));
    const std::string first = probeEnvelopeFile(mainFiles()[0]).envelope.signature();
    // The second build must reuse what the first one stored; a new signature for each envelope
    // would fail here.
    EXPECT_EQ(probeEnvelopeFile(mainFiles()[1]).envelope.signature(), first);
    std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey("olSignature");
    ASSERT_TRUE(stored && stored->is_binary());
    // The cache keeps raw bytes while the envelope carries them as hexadecimal text, so they are
    // converted before the comparison.
    EXPECT_EQ(OLUtils::bytesToHexString(std::string(stored->get_binary().begin(), stored->get_binary().end())), first);
  }
}

}  // namespace
}  // namespace olcommon
