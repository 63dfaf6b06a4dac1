/*
 * Checks start-up from OLConfigure::initWithAppkey outward: what is stored, which envelope is
 * built, which modules are started and what is logged. Modules are reached by class name, so the
 * fixture registers doubles that write their calls to one shared journal, and the order across
 * modules can be read from it. Switches that affect start-up must be set before initWithAppkey,
 * and drain() lets queued work finish before the journal and the builder are examined. relaunch()
 * separates the processes where a test needs a second start.
 */
#include "OLCommon/OLConfigure.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/testing/CallJournal.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::CallJournal;
using testing::recordingMethod;

// Doubles of the neighbours the start-up reaches by class name, writing to one journal.
struct StartUpNeighbours {
  // The registrars are members and so live as long as the fixture. The loadModule double answers
  // true without recording, so a journal entry for OLLocation always means that registerOnceBlock:
  // was called.
  explicit StartUpNeighbours(const std::shared_ptr<CallJournal>& journal)
      : analytics(objc::ClassRegistrar::replacing(
            objc::Class("Metrova").classMethod("setLogEnabled:", recordingMethod(journal, "Metrova setLogEnabled:")))),
        session(objc::ClassRegistrar::replacing(objc::Class("MetrovaSession")
                    .classMethod("startAnalyticsWithAppkey:",
                                 recordingMethod(journal, "MetrovaSession startAnalyticsWithAppkey:")))),
        settings(objc::ClassRegistrar::replacing(objc::Class("OLRemoteConfigSettings")
                     .instanceMethod("setActivateAfterFetch:", [journal](objc::Object&, const objc::Arguments& a) {
                       // An instance method also receives its object, while recordingMethod takes
                       // only the arguments, so the lambda drops the object and forwards the rest.
                       return recordingMethod(journal, "OLRemoteConfigSettings setActivateAfterFetch:")(a);
                     }))),
        remoteConfig(objc::ClassRegistrar::replacing(objc::Class("OLRemoteConfig")
                         .classMethod("remoteConfigWithDelegate:withConfigSettings:",
                                      recordingMethod(journal, "OLRemoteConfig remoteConfigWithDelegate:withConfigSettings:")))),
        location(objc::ClassRegistrar::replacing(objc::Class("OLLocation")
                     .classMethod("loadModule", [](const objc::Arguments&) -> objc::Value { return true; })
                     .classMethod("registerOnceBlock:", recordingMethod(journal, "OLLocation registerOnceBlock:")))) {}

  objc::ClassRegistrar analytics;
  objc::ClassRegistrar session;
  objc::ClassRegistrar settings;
  objc::ClassRegistrar remoteConfig;
  objc::ClassRegistrar location;
};

class OLConfigureTest : public testing::LibraryTest {
 protected:
  // Counts lines by the format key and not by the finished text, so a change of wording does not
  // break the tests.
  std::size_t linesWithKey(const char* key) const { return logManager_.linesWithFormat(key).size(); }

  const std::shared_ptr<CallJournal> journal_ = std::make_shared<CallJournal>();
  // Must follow journal_, which its constructor hands to the doubles.
  StartUpNeighbours neighbours_{journal_};
};

TEST_F(OLConfigureTest, AFirstLaunchProbesTheIdentifierModuleThenBuildsTheActivationEnvelopeAndStartsTheModules) {
  useBuilder();
  bool identifierStoredFirst = false;
  // Looks into the store at the moment the envelope is being built; a check after the drain would
  // pass even if the identifier had been stored too late.
  builder_->duringBuild = [&] { identifierStoredFirst = OLConfigureCache::objectWithKey("olZidData").has_value(); };

  OLConfigure::initWithAppkey("5e5ec5bf9061e23ebb97e37f", "App Store");
  drain();

  // Nothing is stored under olZeroKey yet, so this launch builds the activation envelope and not
  // the ordinary one.
  auto activation = builder_->callsNamed("buildZeroEnvelopeWithExtHeader");
  ASSERT_EQ(activation.size(), 1u);
  EXPECT_EQ(activation[0].arguments[0]["appkey"], "5e5ec5bf9061e23ebb97e37f");
  EXPECT_TRUE(identifierStoredFirst);
  EXPECT_THAT(builder_->callsNamed("buildEnvelopeWithHeader"), IsEmpty());
  // The whole journal is compared, so this fixes the order, remote configuration before the
  // session, and also shows that a first launch registers no location block.
  EXPECT_THAT(journal_->calls(),
              ::testing::ElementsAre("OLRemoteConfigSettings setActivateAfterFetch: false",
                                     "OLRemoteConfig remoteConfigWithDelegate:withConfigSettings: nil <object>",
                                     "MetrovaSession startAnalyticsWithAppkey: 5e5ec5bf9061e23ebb97e37f"));
  // The key must reach both the persistent store, for the next launch to compare with, and the
  // cache in memory.
  EXPECT_EQ(OLConfigureCache::textWithKey("appkey"), "5e5ec5bf9061e23ebb97e37f");
  EXPECT_EQ(library_->configureCache().appkey(), "5e5ec5bf9061e23ebb97e37f");
  EXPECT_EQ(library_->configureCache().channel(), "App Store");
  EXPECT_EQ(OLUtils::componentFlags(), "azoi");
  EXPECT_EQ(library_->configureCache().moduleVer(), (nlohmann::json{{"a_ver", "7.2.5"}, {"z_ver", "2.3.0"}}));
  EXPECT_TRUE(OLFileUtility::isExistAtPath(OLFileUtility::ostrelDirectory() / "olconfig" / "localConfig"));
  EXPECT_EQ(linesWithKey("common_init_debug1"), 1u);
  EXPECT_EQ(linesWithKey("common_init_info1"), 1u);
}

TEST_F(OLConfigureTest, AnActivatedLaunchAlsoSendsTheDeviceInformationAndStartsTheLocationWhereAllowed) {
  useBuilder();
  // Has to be stored before start-up, which then treats the launch as already activated and builds
  // the ordinary envelope.
  OLConfigureCache::setObject("YES", "olZeroKey");
  OLConfigure::initWithAppkey("key", "App Store");
  drain();
  EXPECT_THAT(builder_->callsNamed("buildZeroEnvelopeWithExtHeader"), IsEmpty());
  EXPECT_EQ(builder_->callsNamed("buildEnvelopeWithHeader").size(), 1u);
  EXPECT_THAT(journal_->calls(), Contains("OLLocation registerOnceBlock: <block>"));

  // The server switched the location off.
  relaunch();
  // The builder is set up again after the relaunch, and the imprint must be in place before
  // start-up reads it.
  useBuilder();
  builder_->imprint["cfgfd"] = "1000@0,0";
  OLConfigure::initWithAppkey("key", "App Store");
  drain();
  // The journal keeps its entries across relaunch(), so the one call is that of the first launch;
  // a second would mean that the switch was ignored.
  EXPECT_EQ(journal_->callsStartingWith("OLLocation").size(), 1u);
}

TEST_F(OLConfigureTest, AnEmptyKeyStartsNothingAndALaterKeyStillStarts) {
  // The empty key is refused before anything is written or any module is started; only the error
  // line remains.
  OLConfigure::initWithAppkey("", "App Store");
  drain();
  EXPECT_EQ(linesWithKey("common_init_error1"), 1u);
  EXPECT_FALSE(OLConfigureCache::objectWithKey("appkey"));
  EXPECT_FALSE(OLConfigureCache::objectWithKey("olZidData"));
  EXPECT_THAT(journal_->calls(), IsEmpty());

  // The refused call must not use up the one start of the process. The empty channel is only a
  // warning, and the channel still reads "App Store".
  OLConfigure::initWithAppkey("later", "");
  drain();
  EXPECT_EQ(OLConfigureCache::textWithKey("appkey"), "later");
  EXPECT_TRUE(OLConfigureCache::objectWithKey("olZidData"));
  EXPECT_EQ(linesWithKey("common_init_warn2"), 1u);
  EXPECT_EQ(library_->configureCache().channel(), "App Store");
}

TEST_F(OLConfigureTest, ASecondKeyInOneProcessChangesNothingButTheNextLaunchTakesIt) {
  OLConfigure::initWithAppkey("first", "App Store");
  // Within one process the first key wins: neither the stored key nor the channel changes, the
  // session starts once, and no warning about a changed key is logged.
  OLConfigure::initWithAppkey("second", "Other");
  drain();
  EXPECT_EQ(OLConfigureCache::textWithKey("appkey"), "first");
  EXPECT_EQ(library_->configureCache().appkey(), "first");
  EXPECT_EQ(library_->configureCache().channel(), "App Store");
  EXPECT_EQ(journal_->callsStartingWith("MetrovaSession").size(), 1u);
  EXPECT_EQ(linesWithKey("common_init_warn1"), 0u);

  relaunch();
  OLConfigure::initWithAppkey("second", "App Store");
  // Read without a drain, so the key must already be stored when initWithAppkey returns. The store
  // held "first", and this difference is what logs common_init_warn1.
  EXPECT_EQ(OLConfigureCache::textWithKey("appkey"), "second");
  EXPECT_EQ(linesWithKey("common_init_warn1"), 1u);
}

TEST_F(OLConfigureTest, AnalyticsSwitchedOffBeforeStartUpLeavesItOutButStartsTheRest) {
  // Registered before start-up, because modules are looked up by class name at that time.
  objc::ClassRegistrar push = objc::ClassRegistrar::replacing(objc::Class("Notivo")
                                .classMethod("startWithAppkey:", recordingMethod(journal_, "Notivo startWithAppkey:"))
                                .classMethod("setLogEnabled:", recordingMethod(journal_, "Notivo setLogEnabled:")));
  // Must come before initWithAppkey for the analytics module to be left out of the start.
  OLConfigure::setAnalyticsEnabled(false);
  OLConfigure::initWithAppkey("key", "App Store");
  // The log switch follows the same choice: it reaches Notivo but not Metrova, which was left out.
  OLConfigure::setLogEnabled(true);
  drain();
  // Compared with the first-launch test, the flags begin with "p" instead of "a", and the versions
  // no longer hold "a_ver".
  EXPECT_EQ(OLUtils::componentFlags(), "pzoi");
  EXPECT_EQ(library_->configureCache().moduleVer(), (nlohmann::json{{"z_ver", "2.3.0"}}));
  EXPECT_THAT(journal_->calls(), Not(Contains("MetrovaSession startAnalyticsWithAppkey: key")));
  EXPECT_THAT(journal_->calls(), Not(Contains("Metrova setLogEnabled: true")));
  EXPECT_THAT(journal_->calls(), Contains("Notivo startWithAppkey: key"));
  EXPECT_THAT(journal_->calls(), Contains("Notivo setLogEnabled: true"));
  EXPECT_THAT(journal_->calls(), Contains("OLRemoteConfig remoteConfigWithDelegate:withConfigSettings: nil <object>"));
}

TEST_F(OLConfigureTest, SwitchesReachTheCacheTheLogManagerAndTheModules) {
  OLConfigure::setLogEnabled(true);
  EXPECT_TRUE(library_->configureCache().logEnabled());
  EXPECT_EQ(logManager_.registered().at(1), "OstrelCommon");
  // Switching the log on sets the component's level to -1, and switching it off sets it back to 0.
  EXPECT_EQ(logManager_.levels().at(1), -1);
  EXPECT_THAT(journal_->calls(), Contains("Metrova setLogEnabled: true"));
  OLConfigure::setLogEnabled(false);
  EXPECT_EQ(logManager_.levels().at(1), 0);

  OLConfigure::setEncryptEnabled(true);
  EXPECT_TRUE(library_->configureCache().encryptEnabled());
  OLConfigure::setAnalyticsEnabled(false);
  EXPECT_TRUE(library_->configureCache().aEnabled());

  // An unknown or empty type is refused, and the type stays "native".
  EXPECT_FALSE(OLConfigure::setWraperType("Qt", "6.0"));
  EXPECT_FALSE(OLConfigure::setWraperType("", "1.0"));
  EXPECT_EQ(library_->configureCache().wraperType(), "native");
  // Only the type is checked: an empty version is accepted and stored as it is.
  EXPECT_TRUE(OLConfigure::setWraperType("flutter", ""));
  EXPECT_EQ(library_->configureCache().wraperVersion(), "");
  EXPECT_TRUE(OLConfigure::setWraperType("Unity", "2022.3"));
  EXPECT_EQ(library_->configureCache().wraperType(), "Unity");
  EXPECT_EQ(library_->configureCache().wraperVersion(), "2022.3");
}

TEST_F(OLConfigureTest, IdentifierGettersReadTheImprint) {
  // Without a builder there is no imprint to read; the identifier is then absent, while the token
  // is an empty string.
  EXPECT_FALSE(OLConfigure::olidString());
  EXPECT_EQ(OLConfigure::getOstrelToken(), "");
  useBuilder();
  builder_->imprint = {{"olid", "server-id"}, {"ztoken", "token"}};
  EXPECT_EQ(OLConfigure::olidString(), "server-id");
  EXPECT_EQ(OLConfigure::getOstrelToken(), "token");
  EXPECT_EQ(OLConfigure::deviceIDForIntegration().size(), 40u);
}

// An offline launch replaces an upload cache that is a link, a FIFO or a folder, as one online.
TEST_F(OLConfigureTest, ALaunchReplacesAnUploadCacheThatIsNoRegularFile) {
  const std::filesystem::path file = OLFileUtility::ucDBFilePath();
  // The cases only describe how to make each entry; they run later in the loop, once the path has
  // been cleared. The link points to a name under the device's root and not to a regular upload
  // cache.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a link", [&] { std::filesystem::create_symlink(device_->root() / "elsewhere", file); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a folder", [&] { std::filesystem::create_directories(file / "inside"); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // Clears what the previous round left, since neither a link nor a FIFO can be made over an
    // existing entry.
    std::filesystem::remove_all(file);
    std::filesystem::create_directories(file.parent_path());
    // A failed ASSERT inside a case leaves only that lambda, not the test, so the check at the end
    // of the round still runs.
    make();
    relaunch();
    OLConfigure::initWithAppkey("key", "App Store");
    // symlink_status does not follow links, so a link that leads to a regular file would still
    // fail here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
  }
}

}  // namespace
}  // namespace olcommon
