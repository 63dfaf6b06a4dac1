/*
 * Runs OLRemoteConfig against a scripted collector and a recording delegate, from fetch and
 * activation through imprint-driven fetches to switching off and launch. A test queues the answers
 * it needs, triggers the work and calls drain() before asserting, because fetches, handlers and
 * notices run asynchronously. Relaunches within a test check what survives in the database and the
 * cache. The number of requests to "/v1/fetch" is the main evidence of whether a fetch was started
 * or held back.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLConfigure.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"
#include "OLCommon/OLRemoteConfig/internal/RemoteConfigLayer.h"
#include "OLCommon/OLRemoteConfig/testing/RemoteConfigFacadeTest.h"
#include "platform/foundation/Files.h"
#include "platform/objc/Registry.h"
#include "OLCommon/package/OLImprintObserverManager.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Notice;

// "ts" becomes the identifier of the reply, seen below as 100 and as "trackId", and each "cc"
// entry gives one key and its value.
const nlohmann::json kReply = {{"ts", 100}, {"cc", {{{"k", "color"}, {"v", "red"}}, {{"k", "size"}, {"v", 3}}}}};

class OLRemoteConfigTest : public testing::RemoteConfigFacadeTest {};

// "color" is in both sources and "speed" only in the defaults, so after activation "color" changes
// from "blue" to "red" while "speed" stays 7 through the fallback.
TEST_F(OLRemoteConfigTest, ValuesComeFromTheActiveReplyThenFromTheDefaults) {
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  config->setDefaults({{"color", "blue"}, {"speed", 7}});
  EXPECT_EQ(config->configValueForKey("color"), "blue");

  collector_.answerNext(replyAnswer(kReply));
  config->fetchAndActivateWithCompletionHandler(nullptr);
  drain();

  EXPECT_EQ(config->configValueForKey("color"), "red");
  EXPECT_EQ(config->configValueForKey("speed"), 7);
  EXPECT_EQ(config->configValueForKey("color", OLRemoteConfig::kSourceDefault), "blue");
  EXPECT_EQ(config->configValueForKey("speed", OLRemoteConfig::kSourceRemote), nullptr);
  // 2 names neither source, so not even the existing "color" is returned.
  EXPECT_EQ(config->configValueForKey("color", 2), nullptr);
  for (const nlohmann::json& key : {nlohmann::json(""), nlohmann::json(5), nlohmann::json()}) {
    EXPECT_EQ(config->configValueForKey(key), nullptr) << key;
  }
  EXPECT_EQ(config->remoteConfigIdentifier(), 100);

  // Nothing is fetched or set after the relaunch, so both values below must come from storage.
  relaunchRouted();
  std::shared_ptr<OLRemoteConfig> next = makeFacade();
  EXPECT_EQ(next->configValueForKey("color"), "red") << "the active reply is loaded at the next start";
  EXPECT_EQ(next->configValueForKey("speed"), 7) << "and so are the defaults";
}

TEST_F(OLRemoteConfigTest, AFetchedReplyStaysReadyUntilActivated) {
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  drain();
  // Takes the two notices of the start, so that later checks see only what the fetch and the
  // activation add.
  EXPECT_THAT(delegate_->taken(), ElementsAre(Notice{"activated", 0, {}, true}, Notice{"ready", 0, {}, true}));
  config->setDefaults({{"color", "blue"}});

  collector_.answerNext(replyAnswer(kReply));
  std::vector<OLRemoteConfigRequestStatus> statuses;
  config->fetchWithCompletionHandler(
      [&](OLRemoteConfigRequestStatus status, std::optional<foundation::Error>) { statuses.push_back(status); });
  drain();

  EXPECT_THAT(statuses, ElementsAre(OLRemoteConfigRequestStatus::received));
  // The reply has been received and stored but is not active, so the default still answers.
  EXPECT_EQ(config->configValueForKey("color"), "blue");
  // 100 is the "ts" of the reply, passed to the delegate as its tracking identifier.
  const nlohmann::json track = {{"trackId", 100}};
  EXPECT_THAT(delegate_->taken(), ElementsAre(Notice{"fetched", 1, track, true}, Notice{"ready", 1, track, true}));

  bool handledOnMain = false;
  // The handler records its thread and its error together, so the flag stays false if it is not
  // called, runs off the main thread or gets an error.
  config->activateWithCompletionHandler([&](std::optional<foundation::Error> error) {
    handledOnMain = dispatch::isMainThread() && !error;
  });
  drain();
  EXPECT_TRUE(handledOnMain);
  EXPECT_EQ(config->configValueForKey("color"), "red");
  EXPECT_THAT(delegate_->taken(), ElementsAre(Notice{"activated", 2, track, true}));
}

TEST_F(OLRemoteConfigTest, RepliesOfUnexpectedShapesKeepWhatTheyCan) {
  struct Case {
    std::string name;
    nlohmann::json reply;
    std::vector<std::string> expectedKeys;
    double expectedIdentifier;
  };
  // The cases share one facade and build on each other, so their order matters. The first keeps
  // only "ok", the one entry with a text "k" and a "v", and sets identifier 5. The second keeps
  // that entry but moves the identifier to 6. The third replaces the entries without touching 6,
  // and the last empties the list, since an empty array is still a list.
  const std::vector<Case> cases = {
      {"entries of wrong kinds are skipped",
       {{"ts", 5}, {"cc", {1, "text", {{"k", "noValue"}}, {{"v", 1}}, {{"k", "ok"}, {"v", 2}}, {{"k", 3}, {"v", 4}}}}},
       {"ok"}, 5},
      {"\"cc\" that is no list keeps the entries", {{"ts", 6}, {"cc", "x"}}, {"ok"}, 6},
      {"no \"ts\" keeps the identifier", {{"cc", {{{"k", "other"}, {"v", true}}}}}, {"other"}, 6},
      {"a \"ts\" of text keeps it too", {{"ts", "7"}, {"cc", nlohmann::json::array()}}, {}, 6},
  };
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    collector_.answerNext(replyAnswer(c.reply));
    config->fetchAndActivateWithCompletionHandler(nullptr);
    drain();
    std::vector<std::string> keys;
    for (const OLRemoteConfigModel& model : config->remoteConfigArr()) keys.push_back(*model.k());
    EXPECT_EQ(keys, c.expectedKeys);
    EXPECT_EQ(config->remoteConfigIdentifier(), c.expectedIdentifier);
  }
}

TEST_F(OLRemoteConfigTest, AFailedOrUnusableFetchReachesOnlyTheHandlerAndStoresNothing) {
  struct Case {
    std::string name;
    testing::Answer answer;
    OLRemoteConfigRequestStatus expected;
  };
  // "received" describes the transfer, not the content: an array or plain text with status 200
  // counts as received although it cannot be used as a configuration.
  const std::vector<Case> cases = {
      {"a server error", replyAnswer(kReply, 500), OLRemoteConfigRequestStatus::failed},
      {"a JSON array", replyAnswer(nlohmann::json::array({1})), OLRemoteConfigRequestStatus::received},
      {"a body that is not JSON", {.status = 200, .contentType = "text/plain", .body = "ok"},
       OLRemoteConfigRequestStatus::received},
  };
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  drain();
  // Drops the notices of the start; otherwise the check for an empty list would fail in the first
  // case.
  delegate_->taken();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    collector_.answerNext(c.answer);
    std::vector<OLRemoteConfigRequestStatus> statuses;
    config->fetchWithCompletionHandler(
        [&](OLRemoteConfigRequestStatus status, std::optional<foundation::Error>) { statuses.push_back(status); });
    drain();
    EXPECT_THAT(statuses, ElementsAre(c.expected));
    EXPECT_THAT(delegate_->taken(), IsEmpty());
    // Status 1 asks for a reply that is fetched but not yet active. Checking inside the loop ties
    // a stored reply to the case that caused it.
    EXPECT_FALSE(OLRemoteConfigStore::shareInstance().getRemoteConfigWithActiveStatus(1));
  }
}

TEST_F(OLRemoteConfigTest, WithActivateAfterFetchAFetchedReplyBecomesActive) {
  // The argument switches on activateAfterFetch, so the plain fetch below is enough and no
  // activation is requested.
  std::shared_ptr<OLRemoteConfig> config = makeFacade(true);
  collector_.answerNext(replyAnswer(kReply));
  config->fetchWithCompletionHandler(nullptr);
  drain();
  EXPECT_EQ(config->configValueForKey("color"), "red");
}

TEST_F(OLRemoteConfigTest, TheImprintStartsOneFetchPerNewConfigurationIdentifier) {
  struct Step {
    std::optional<std::string> ucc;
    std::size_t expectedFetches;
    double expectedInterval;
  };
  // "cfg1" fetches once; its second value only changes the interval to 90. "cfg2" fetches once,
  // and its intervals 0, -5, "abc" and "12s" are refused, so 90 stays. "cfg3@x@7" has three fields
  // and thus no identifier, so it fetches each time, as does the five-field value. A missing value
  // does nothing. The last step returns to "cfg2", which needs no new fetch but sets 30.
  const std::vector<Step> steps = {
      {"cfg1@x@45@1", 1, 45},   {"cfg1@x@90@0", 1, 90},  {"cfg2@x@0@1", 2, 90},     {"cfg2@x@-5@1", 2, 90},
      {"cfg2@x@abc@1", 2, 90},  {"cfg2@x@12s@1", 2, 90}, {"cfg3@x@7", 3, 90},       {"cfg3@x@7", 4, 90},
      {"a@b@c@d@e", 5, 90},     {std::nullopt, 5, 90},   {"cfg2@x@30@1", 5, 30},
  };
  // Sets a standing answer, as the steps cause five fetches in all.
  collector_.answer(replyAnswer(kReply));
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    OLImprintObserverManager::sharedInstance().processImprintKey("ucc", steps[i].ucc, std::nullopt);
    // Carries a new identifier under another key; if keys were not told apart, it would add a
    // fetch and set the interval to 1.
    OLImprintObserverManager::sharedInstance().processImprintKey("other", "cfg9@x@1@1", std::nullopt);
    // Each step has to finish before the next, or an identifier still being fetched would hide a
    // missing stored one.
    drain();
    EXPECT_EQ(requestsTo("/v1/fetch"), steps[i].expectedFetches);
    EXPECT_EQ(config->configSettings().minimumFetchInterval(), steps[i].expectedInterval);
  }
}

TEST_F(OLRemoteConfigTest, AConfigurationWhoseFetchFailedIsFetchedAgainWithTheNextImprint) {
  const auto imprintNames = [](const char* ucc) {
    OLImprintObserverManager::sharedInstance().processImprintKey("ucc", ucc, std::nullopt);
  };
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  // Three ways to end without a usable reply: an error status, a body that is not JSON and a
  // broken connection.
  const std::vector<testing::Answer> failures = {
      replyAnswer(kReply, 500), {.status = 200, .contentType = "text/plain", .body = "not JSON"}, testing::Answer::reset()};
  for (const testing::Answer& failure : failures) collector_.answerNext(failure);
  for (std::size_t i = 1; i <= failures.size(); ++i) {
    imprintNames("cfg1@x@45@1");
    drain();
    // The same identifier starts one more request per round. This needs both an unset cache entry
    // and a released in-progress mark; either one left behind would stop the second round.
    EXPECT_EQ(requestsTo("/v1/fetch"), i);
    EXPECT_EQ(OLConfigureCache::objectWithKey(OLRemoteConfig::kIdentifierCacheKey), std::nullopt);
  }
  collector_.answerNext(replyAnswer(kReply));
  imprintNames("cfg1@x@45@1");
  drain();
  imprintNames("cfg1@x@45@1");
  drain();
  // Three failures and one success make four requests; the fifth imprint adds none.
  EXPECT_EQ(requestsTo("/v1/fetch"), failures.size() + 1) << "stored: the same identifier starts nothing more";
  EXPECT_EQ(OLConfigureCache::objectWithKey(OLRemoteConfig::kIdentifierCacheKey), "cfg1");
  EXPECT_TRUE(OLRemoteConfigStore::shareInstance().getRemoteConfigWithActiveStatus(1));
}

TEST_F(OLRemoteConfigTest, TheStoredImprintStartsTheFetchAtSetUpUntilItsReplyIsStored) {
  storeImprint({{"ucc", "cfg1@x@45@1"}});  // an answer applied before anyone listened
  collector_.answerNext(replyAnswer(kReply, 500));
  // The returned pointer can be dropped, because the library context holds the shared instance.
  makeFacade();
  drain();
  EXPECT_EQ(requestsTo("/v1/fetch"), 1u);

  relaunchRouted();  // the next launch: the same stored "ucc", no new answer yet
  collector_.answerNext(replyAnswer(kReply));
  makeFacade();
  // Sent without a drain() after set-up, so that both requests for "cfg1" meet while the first is
  // still pending.
  OLImprintObserverManager::sharedInstance().processImprintKey("ucc", "cfg1@x@45@1", std::nullopt);
  drain();
  EXPECT_EQ(requestsTo("/v1/fetch"), 2u) << "one fetch, though set-up and the imprint both asked";
  EXPECT_EQ(OLConfigureCache::objectWithKey(OLRemoteConfig::kIdentifierCacheKey), "cfg1");

  // By now the identifier is cached, so the same stored imprint starts nothing and the count stays
  // at 2.
  relaunchRouted();
  makeFacade();
  drain();
  EXPECT_EQ(requestsTo("/v1/fetch"), 2u);
}

TEST_F(OLRemoteConfigTest, AConfigurationWhoseStoreWasReplacedIsFetchedAgain) {
  storeImprint({{"ucc", "cfg1@x@45@1"}});
  collector_.answerNext(replyAnswer(kReply));
  makeFacade();
  drain();
  // Makes sure the identifier is cached before the relaunch; without it, the second fetch would
  // prove nothing about the lost store.
  ASSERT_EQ(OLConfigureCache::objectWithKey(OLRemoteConfig::kIdentifierCacheKey), "cfg1");

  relaunchRouted();
  // 4096 "x" bytes are not an SQLite database. They are written before the facade is made, so the
  // store meets the damaged file when it opens.
  ASSERT_TRUE(foundation::writeFileAtomically(OLRemoteConfigUtility::sqliteDBFilePath(), std::string(4096, 'x')));
  collector_.answerNext(replyAnswer(kReply));
  makeFacade();
  drain();
  EXPECT_EQ(requestsTo("/v1/fetch"), 2u) << "the stored reply went with the damaged file";
  // The identifier alone does not count as fetched: the reply has to be back in the store as well.
  EXPECT_EQ(OLRemoteConfigStore::shareInstance().getRemoteConfigWithActiveStatus(1), kReply);
}

TEST_F(OLRemoteConfigTest, SwitchedOffItRefusesReadsAndIgnoresTheImprintUntilSwitchedOnAgain) {
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  OLRemoteConfig::sharedSetDefaults({{"color", "blue"}});
  OLRemoteConfig::sharedSetupRemoteConfig(false);
  drain();
  // Clears the notices so far, so the list checked after switching on again holds only those of
  // the second set-up.
  delegate_->taken();

  EXPECT_FALSE(OLRemoteConfig::isSetupRemoteConfig());
  EXPECT_EQ(OLRemoteConfig::sharedConfigValueForKey("color"), nullptr);
  // Asks the old instance directly, which bypasses the check of the shared accessor and shows that
  // its own values were cleared.
  EXPECT_EQ(config->configValueForKey("color"), nullptr) << "the values are forgotten";
  OLImprintObserverManager::sharedInstance().processImprintKey("ucc", "cfg1@x@45@1", std::nullopt);
  drain();
  EXPECT_EQ(requestsTo("/v1/fetch"), 0u);

  OLRemoteConfig::sharedSetupRemoteConfig(true);
  drain();
  // The defaults were not set again, so "blue" can only come from the database.
  EXPECT_EQ(OLRemoteConfig::sharedConfigValueForKey("color"), "blue") << "the stored defaults are loaded again";
  EXPECT_THAT(delegate_->taken(), ElementsAre(Notice{"activated", 0, {}, true}, Notice{"ready", 0, {}, true}));
  // The same identifier that was ignored while switched off now starts a fetch, so ignoring it
  // left no mark behind.
  OLImprintObserverManager::sharedInstance().processImprintKey("ucc", "cfg1@x@45@1", std::nullopt);
  drain();
  EXPECT_EQ(requestsTo("/v1/fetch"), 1u);
}

TEST_F(OLRemoteConfigTest, DefaultsOverFourHundredKeysAreRefusedAndInvalidKeysLeftOut) {
  const auto defaultsOf = [](std::size_t count, const std::string& firstKey) {
    nlohmann::json defaults = {{firstKey, 0}};
    for (std::size_t i = 1; i < count; ++i) defaults["key" + std::to_string(i)] = i;
    return defaults;
  };
  std::shared_ptr<OLRemoteConfig> config = makeFacade();
  // Exactly 400 keys are accepted, and the one starting with a digit is then left out, which gives
  // 399.
  config->setDefaults(defaultsOf(400, "9starts_with_digit"));
  EXPECT_EQ(config->defaultsConfigDic().size(), 399u);
  config->setDefaults(defaultsOf(401, "a"));
  EXPECT_EQ(config->defaultsConfigDic().size(), 399u) << "401 keys change nothing";
  // Only the key of 256 characters is valid. The result holds just that key, which also shows that
  // new defaults replace the earlier 399 instead of joining them.
  config->setDefaults({{"with-hyphen", 1}, {std::string(257, 'k'), 2}, {std::string(256, 'k'), 3}});
  EXPECT_EQ(config->defaultsConfigDic(), (nlohmann::json{{std::string(256, 'k'), 3}}));
  config->setDefaults(nullptr);
  EXPECT_EQ(config->defaultsConfigDic(), nlohmann::json::object()) << "nothing clears the defaults";
}

TEST_F(OLRemoteConfigTest, ADelegateThatIsGoneHearsNothingAndBreaksNothing) {
  auto delegate = std::make_shared<testing::RecordingDelegate>();
  OLRemoteConfigSettings settings;
  // Made without the fixture's delegate, so this test holds the only strong reference it knows of
  // and can end the delegate's life itself.
  std::shared_ptr<OLRemoteConfig> config = OLRemoteConfig::remoteConfigWithDelegate(delegate, settings);
  collector_.answerNext(replyAnswer(kReply));
  config->fetchWithCompletionHandler(nullptr);
  delegate.reset();  // before the notices reach the main queue
  drain();
  // The fetch and the storing go on without a listener.
  EXPECT_EQ(requestsTo("/v1/fetch"), 1u);
  EXPECT_TRUE(OLRemoteConfigStore::shareInstance().getRemoteConfigWithActiveStatus(1));
}

TEST_F(OLRemoteConfigTest, TheSharedInstanceIsMadeOnceAndKeepsItsFirstSettings) {
  std::shared_ptr<OLRemoteConfig> first = makeFacade(true);
  // The second call asks for other settings but gets the existing instance, whose
  // activateAfterFetch stays true.
  EXPECT_EQ(makeFacade(false), first);
  EXPECT_EQ(OLRemoteConfig::remoteConfig(), first);
  EXPECT_TRUE(first->configSettings().activateAfterFetch());
}

TEST_F(OLRemoteConfigTest, ALaunchSetsRemoteConfigurationUpByClassNameAndTheImprintDrivesItsFetch) {
  // The start finds both classes by name, so they have to be registered even though this test also
  // links to them directly.
  ASSERT_TRUE(objc::lookUpClass("OLRemoteConfig"));
  ASSERT_TRUE(objc::lookUpClass("OLRemoteConfigSettings"));
  OLConfigure::initWithAppkey(testing::kEnvelopeTestAppKey, "App Store");
  drain();

  // Reads the field of the layer rather than calling an accessor, to see whether the start has
  // already filled it.
  std::shared_ptr<OLRemoteConfig> made = library_->remoteConfigLayer().facade;
  ASSERT_TRUE(made) << "the start made the shared instance";
  EXPECT_FALSE(made->configSettings().activateAfterFetch());
  // No "ucc" value has been given yet, so the launch alone requests nothing.
  EXPECT_EQ(requestsTo("/v1/fetch"), 0u);

  collector_.answerNext(replyAnswer(kReply));
  OLImprintObserverManager::sharedInstance().processImprintKey("ucc", "cfg1@x@45@1", std::nullopt);
  drain();
  EXPECT_EQ(requestsTo("/v1/fetch"), 1u);
  // No defaults are set and activateAfterFetch is off, so there is no value to return until the
  // stored reply is activated.
  EXPECT_EQ(made->configValueForKey("color"), nullptr) << "the fetched reply is only ready";
  EXPECT_TRUE(OLRemoteConfigStore::shareInstance().getRemoteConfigWithActiveStatus(1));
}

}  // namespace
}  // namespace olcommon
