/*
 * Exercises the payload object through its public calls and then looks at what is left behind: the
 * settings cache, the envelope files, the log lines and the calls to handlers and observers.
 * Answers and imprints are made by helpers that can also give a wrong checksum. The tests cover
 * the judging of answers, the merge with its limits and listeners, the base header, and damaged
 * input from the server or the cache.
 */
#include "OLCommon/package/OLBuildPayload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLImprintObserverManager.h"
#include "OLCommon/package/testing/EnvelopeLayerTest.h"
#include "OLCommon/package/testing/HexBytes.h"
#include "OLCommon/package/testing/ImprintAnswers.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::answerBytes;
using testing::serverImprint;
using testing::storedImprintValues;
using Values = std::map<std::string, std::optional<std::string>>;

class OLBuildPayloadTest : public testing::EnvelopeLayerTest {
 protected:
  // Reads the cached text itself, so the test also fixes the stored form of the activation mark.
  static bool activated() { return OLConfigureCache::textWithKey("olZeroKey") == "YES"; }
  // Whether a device-information envelope was built: what activation asks the dispatcher for.
  static bool deviceInformationBuilt() {
    for (const auto& file : mainFiles()) {
      if (file.filename().string().starts_with("i==")) return true;
    }
    return false;
  }
};

// Each row states an answer, the upload kind it is judged as, and four results: the verdict, the
// stored imprint, the activation and the envelopes asked for.
TEST_F(OLBuildPayloadTest, AnswersAreJudgedAndTheirImprintsAppliedOrNot) {
  struct Case {
    std::string name;
    std::string answer;
    bool stateless;
    bool accepted;
    // The whole stored imprint afterwards; an empty map means that nothing was merged.
    Values stored;
    bool activates;
    // Differs from `activates` in one row, the stateless "cfgfd", where activation sends no
    // events.
    bool asksForEnvelopes;
  };
  // Three imprints that share "x", so that a merge is visible in each: one without a special key,
  // one with "iscfg", one with "cfgfd".
  const Values plain = {{"x", "y"}};
  const Values configuration = {{"iscfg", "1"}, {"x", "y"}};
  const Values switches = {{"cfgfd", "1001@1,1"}, {"x", "y"}};
  // The same imprint can end in opposite ways. "iscfg" activates and is not stored for an
  // envelope, but is stored and does not activate for a stateless upload. A wrong checksum
  // prevents the merge, not the acceptance, and with "cfgfd" not the activation either.
  const std::vector<Case> cases = {
      {"code 2", answerBytes(2, serverImprint(plain)), false, false, {}, false, false},
      {"no answer at all", "not an answer", false, false, {}, false, false},
      {"wrong checksum", answerBytes(1, serverImprint(plain, false)), false, true, {}, false, false},
      {"no imprint", answerBytes(1), false, true, {}, false, false},
      {"plain", answerBytes(1, serverImprint(plain)), false, true, plain, false, false},
      {"iscfg", answerBytes(1, serverImprint(configuration)), false, true, {}, true, true},
      {"cfgfd", answerBytes(1, serverImprint(switches)), false, true, switches, true, true},
      {"cfgfd, wrong checksum", answerBytes(1, serverImprint(switches, false)), false, true, {}, true, true},
      {"stateless iscfg", answerBytes(1, serverImprint(configuration)), true, true, configuration, false, false},
      {"stateless cfgfd", answerBytes(1, serverImprint(switches)), true, true, switches, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a fresh launch without imprint, activation or envelope files, so that
    // the row before cannot satisfy it.
    relaunchLibrary();
    for (const char* key : {"olImprint", "olZeroKey"}) OLConfigureCache::removeObjectForKey(key);
    for (const auto& file : mainFiles()) std::filesystem::remove(file);
    // Fetched inside the loop because the relaunch gives up the earlier instance.
    OLBuildPayload& payload = OLBuildPayload::sharedInstance();
    EXPECT_EQ(c.stateless ? payload.verifySLResponseData(c.answer) : payload.verifyResponseData(c.answer), c.accepted);
    // The envelopes are built on the work queue; without waiting, the check for files could run
    // before they exist.
    drain();
    EXPECT_EQ(storedImprintValues(), c.stored);
    EXPECT_EQ(activated(), c.activates);
    EXPECT_EQ(deviceInformationBuilt(), c.asksForEnvelopes);
  }
}

// Follows one merge key by key, then repeats it after the key's handler is taken away.
TEST_F(OLBuildPayloadTest, AServersImprintJoinsTheStoredOne) {
  storeImprint({{"keep", "1"}, {"gone", "1"}, {"oltt", "t"}, {"swap", "old"}});
  std::vector<std::string> handled;
  OLBuildPayload::setFilterImprintKey("ekv_wl", [&](const std::string& key, const std::string& value, const auto& error) {
    handled.push_back(key + "=" + value);
    EXPECT_FALSE(error);
  });
  // An entry without a value deletes "gone", "swap" is overwritten, "add" is new, and "ekv_wl"
  // goes to its handler instead of the store. "keep" is not mentioned and stays, while the stored
  // "oltt" is dropped although the server did not name it. The last argument is the version.
  OLBuildPayload::updateImprint(serverImprint({{"gone", std::nullopt}, {"swap", "new"}, {"ekv_wl", "list"}, {"add", "a"}}, true, 7));
  EXPECT_EQ(storedImprintValues(), (Values{{"keep", "1"}, {"swap", "new"}, {"add", "a"}}));
  EXPECT_THAT(handled, ElementsAre("ekv_wl=list"));
  std::optional<nlohmann::json> stored = OLConfigureCache::objectWithKey("olImprint");
  OLTImprint imprint;
  // Decodes the stored bytes themselves, to reach the version and checksum that the plain map of
  // values does not show.
  ASSERT_TRUE(imprint.read(std::string(stored->get_binary().begin(), stored->get_binary().end())).ok());
  EXPECT_EQ(imprint.version(), 7);
  // The server's checksum covers its own entries, so it cannot fit the merged set; the merge has
  // to compute a new one.
  EXPECT_TRUE(OLBuildPayload::validateImprintChecksum(imprint));
  // The builder's lookup must show the change without a relaunch.
  EXPECT_EQ(OLEnvelopeBuild::imprintProperty("swap"), "new");
  EXPECT_EQ(OLEnvelopeBuild::imprintProperty("gone"), std::nullopt);

  // A null handler removes the registration. The key is then stored like any other, and the old
  // handler is not called again.
  OLBuildPayload::setFilterImprintKey("ekv_wl", nullptr);
  OLBuildPayload::updateImprint(serverImprint({{"ekv_wl", "kept now"}}));
  EXPECT_EQ(storedImprintValues()["ekv_wl"], "kept now");
  EXPECT_THAT(handled, ElementsAre("ekv_wl=list"));
}

// The text to hash is built entry by entry: key, value, time and third part, with unset parts
// adding nothing. That gives "a10", "B330h" and "b220g", then version 4. Sorting by plain bytes
// would put "B" before "a" and change the result.
TEST_F(OLBuildPayloadTest, TheChecksumFoldsCaseWhenSortingAndSkipsUnsetParts) {
  OLTImprint imprint;
  OLTImprint::Property property;
  property["b"] = OLTImprintValue("2", 20, "g");
  property["B"] = OLTImprintValue("3", 30, "h");
  property["a"] = OLTImprintValue();
  // Just the time is set, so this entry adds its key and "10" and nothing for the other parts.
  property["a"].setTs(10);
  imprint.setProperty(property);
  imprint.setVersion(4);
  EXPECT_EQ(OLBuildPayload::generateImprintChecksum(imprint), OLUtils::bytesToHexString(OLUtils::md5DataWithData("a10B330hb220g4")));
}

TEST_F(OLBuildPayloadTest, TheDefenceLevelIsKeptBetweenZeroAndThree) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> stored;
    int level;
  };
  // A level outside 0 to 3, or one that is no number, is stored as "0"; it is not moved to the
  // nearest limit, so "7" gives 0 and not 3. An entry without a value removes the stored level,
  // which the "0" left by the row before makes visible.
  const Case cases[] = {{"2", "2", 2}, {"7", "0", 0}, {"-1", "0", 0}, {"x", "0", 0}, {std::nullopt, std::nullopt, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("unset"));
    OLBuildPayload::updateImprint(serverImprint({{"defcon", c.value}}));
    EXPECT_EQ(OLConfigureCache::textWithKey("olDefcon"), c.stored);
    EXPECT_EQ(builder().defcon(), c.level);
  }
  // Three is the highest level kept as it is.
  OLBuildPayload::updateImprint(serverImprint({{"defcon", "3"}}));
  // Drops what is held in memory, so the level can only come from the settings cache.
  relaunchLibrary();
  EXPECT_EQ(builder().defcon(), 3) << "a new launch reads the stored level";
}

// Notes each call as "key new old", with "(none)" for an absent value, so a test can compare order
// and arguments as plain texts.
class RecordingObserver : public OLImprintObserver {
 public:
  std::vector<std::string> calls;
  // Runs inside the notification, after the call is noted, so that a test can act on the manager
  // at that moment.
  std::function<void()> duringCall;
  void imprintObserveValueForImprintKey(const std::string& key, const std::optional<std::string>& newValue,
                                        const std::optional<std::string>& oldValue) override {
    calls.push_back(key + " " + newValue.value_or("(none)") + " " + oldValue.value_or("(none)"));
    if (duringCall) duringCall();
  }
};

TEST_F(OLBuildPayloadTest, ObserversHearEveryKeyOfTheNewImprintOnceWithItsOldValue) {
  auto observer = std::make_shared<RecordingObserver>();
  OLImprintObserverManager& observers = OLImprintObserverManager::sharedInstance();
  // An empty key is refused; registering the same pair twice, as below, reports success but must
  // not double the calls.
  EXPECT_FALSE(observers.registerImprintKey("", observer));
  EXPECT_TRUE(observers.registerImprintKey("ucc", observer));
  EXPECT_TRUE(observers.registerImprintKey("ucc", observer));
  EXPECT_TRUE(observers.registerImprintKey("same", observer));
  storeImprint({{"ucc", "old"}, {"same", "s"}});
  // "same" is reported although its value did not change, and "other" is silent because nobody
  // registered for it.
  OLBuildPayload::updateImprint(serverImprint({{"ucc", "new"}, {"same", "s"}, {"other", "o"}}));
  // A deletion reaches the observer as an absent new value with the old one beside it. "same" is
  // not part of this imprint and so is not reported again.
  OLBuildPayload::updateImprint(serverImprint({{"ucc", std::nullopt}}));
  EXPECT_THAT(observer->calls, ElementsAre("same s s", "ucc new old", "ucc (none) new"));
}

// Fails if the manager walks its live list, or holds a lock that cannot be taken twice, while it
// notifies.
TEST_F(OLBuildPayloadTest, AnObserverMayUnregisterItselfWhileItIsCalled) {
  auto observer = std::make_shared<RecordingObserver>();
  OLImprintObserverManager& observers = OLImprintObserverManager::sharedInstance();
  observers.registerImprintKey("ucc", observer);
  observer->duringCall = [&] { observers.unregisterImprintKey("ucc", observer); };
  OLBuildPayload::updateImprint(serverImprint({{"ucc", "1"}}));
  // The second value must go unheard, since the observer left during the first.
  OLBuildPayload::updateImprint(serverImprint({{"ucc", "2"}}));
  EXPECT_THAT(observer->calls, ElementsAre("ucc 1 (none)"));
  EXPECT_FALSE(observers.existImprintObserver());
}

TEST_F(OLBuildPayloadTest, AnUploadHostIsTakenOnlyWhenItIsAPlainHostName) {
  const char* kHostKeys[] = {"domain_p", "domain_s", "oversea_domain_p", "oversea_domain_s", "sl_domain_p"};
  // `taken` tells whether the new value replaces the stored host or the earlier one stays.
  struct Case {
    std::string value;
    bool taken;
  };
  // Taken are names of letters, digits, hyphens and single dots, and the empty text. Refused are
  // values with a path, query, fragment, user part, port or space, an empty label at the start or
  // in the middle, and a name of 254 characters, one more than a host name may have.
  const Case cases[] = {
      {"eu.ostrel.brenvik.test", true}, {"EU-2.example", true},      {"", true},
      {"host/steal?x=", false},         {"#", false},                {"user:pw@host", false},
      {"host:9", false},                {"a..b", false},             {".host", false},
      {"host name", false},             {std::string(254, 'a'), false},
  };
  for (const Case& c : cases) {
    for (const char* key : kHostKeys) {
      SCOPED_TRACE(std::string(key) + " = " + c.value.substr(0, 20));
      // Puts the earlier host back for each round, so that a refusal can be seen.
      storeImprint({{key, "before.brenvik.test"}});
      // "other" must be merged in both cases: a refused host drops its own entry, not the whole
      // imprint.
      OLBuildPayload::updateImprint(serverImprint({{key, c.value}, {"other", "joins"}}));
      EXPECT_EQ(storedImprintValues(), (Values{{key, c.taken ? c.value : "before.brenvik.test"}, {"other", "joins"}}));
    }
  }
  // Eight of the values are refused, each under five keys, which makes 40 log lines.
  EXPECT_EQ(logManager_.linesWithFormat("The imprint's %@ is not a plain host name; the previous host stays.").size(),
            8u * std::size(kHostKeys));
}

// The size limit is all or nothing, so the oversized imprint carries one entry for each kind of
// side effect: a level, a handled key and an observed key.
TEST_F(OLBuildPayloadTest, AnImprintTooLargeToStoreLeavesTheStoredOneAndAppliesNothing) {
  storeImprint({{"keep", "1"}, {"defcon", "2"}});
  // Brings the cached level to "2" through the regular path, so that an unwanted "0" would show
  // later.
  OLBuildPayload::updateImprint(serverImprint({{"defcon", "2"}}));
  std::vector<std::string> handled;
  OLBuildPayload::setFilterImprintKey("ekv_wl", [&](const std::string& key, const std::string&, const auto&) {
    handled.push_back(key);
  });
  auto observer = std::make_shared<RecordingObserver>();
  OLImprintObserverManager::sharedInstance().registerImprintKey("ucc", observer);

  // About 64 KB in the binary encoding: the first fits, the second does not.
  OLBuildPayload::updateImprint(serverImprint({{"big", std::string(65000, 'x')}}));
  // The limit is 64 * 1024 = 65536 bytes. 65000 leaves room for the small entries and the
  // encoding, while the 66000 below is over the limit by itself.
  ASSERT_EQ(storedImprintValues()["big"]->size(), 65000u);
  OLBuildPayload::updateImprint(
      serverImprint({{"big", std::string(66000, 'y')}, {"defcon", "0"}, {"ekv_wl", "list"}, {"ucc", "c@-@30@1"}}));
  EXPECT_EQ(storedImprintValues()["big"]->size(), 65000u) << "the old imprint stays";
  EXPECT_EQ(OLConfigureCache::textWithKey("olDefcon"), "2");
  EXPECT_THAT(handled, IsEmpty());
  EXPECT_THAT(observer->calls, IsEmpty());
  // One refused merge, one log line; the merge that fitted must not have logged any.
  EXPECT_EQ(logManager_.linesWithFormat("The server's imprint would take %@ bytes (at most %@); it is not stored.").size(), 1u);

  // A handled key never counts: it is not kept.
  OLBuildPayload::updateImprint(serverImprint({{"ekv_wl", std::string(200000, 'z')}}));
  EXPECT_THAT(handled, ElementsAre("ekv_wl"));
}

TEST_F(OLBuildPayloadTest, ANewServerDeviceIdGoesToTheCrashReporterOnce) {
  // Declared before the registrar, whose method refers to it, so that it is destroyed after it.
  std::vector<nlohmann::json> handedOver;
  // Provides the crash reporter's class under the name that the library looks up, and records the
  // argument of each call.
  objc::ClassRegistrar crashReporter(objc::Class("Crashorn").classMethod(
      "setUserInfo:", [&](const objc::Arguments& arguments) -> objc::Value {
        handedOver.push_back(arguments.at(0).plist());
        return {};
      }));
  OLBuildPayload::updateImprint(serverImprint({{"olid", "device-7"}}));
  // A later, different id is not handed over again.
  OLBuildPayload::updateImprint(serverImprint({{"olid", "device-8"}}));
  EXPECT_THAT(handedOver, ElementsAre(nlohmann::json{{"ol_olid", "device-7"}}));
}

TEST_F(OLBuildPayloadTest, TheBaseHeaderIsEmptyUntilActivationAndThenDescribesTheDevice) {
  // The "stale" entry shows that the header is emptied both before activation and after it.
  nlohmann::json header = {{"stale", 1}};
  OLBuildPayload::buildBaseheader(header);
  EXPECT_EQ(header, nlohmann::json::object());
  activate();
  storeImprint({{"olid", "device-7"}});
  // The header reads the stored ID tracking and does not build it, so the record has to exist
  // first.
  OLBuildPayload::sharedInstance().buildIdTracking();
  OLBuildPayload::buildBaseheader(header);
  EXPECT_EQ(header["appkey"], testing::kEnvelopeTestAppKey);
  EXPECT_EQ(header["sdk_type"], "IOS");
  EXPECT_EQ(header["com_ver"], "7.2.5");
  EXPECT_EQ(header["access"], "wifi");
  EXPECT_EQ(header["olid"], "device-7");
  EXPECT_EQ(header["device_id"], OLUtils::openUDIDString());
  EXPECT_EQ(header["module_ver"]["i_ver"], "1.2.0");
  EXPECT_EQ(header["com_type"], 0);
  EXPECT_TRUE(header.contains("kid"));
  // Checks that the value is valid Base64; the bytes themselves are not compared.
  EXPECT_EQ(OLUtils::decodeBase64(header["imprint"].get<std::string>()).has_value(), true);
  EXPECT_TRUE(header.contains("id_tracking"));
  EXPECT_FALSE(header.contains("stale"));

  storeImprint({{"olid", "device-7"}});
  // Replaces the binary value with a text. Both "imprint" and "olid" must then vanish, because
  // they are read from the same cached bytes.
  OLConfigureCache::setObject("not data", "olImprint");
  OLBuildPayload::buildBaseheader(header);
  EXPECT_FALSE(header.contains("imprint")) << "a stored value of the wrong kind counts as none";
  EXPECT_FALSE(header.contains("olid"));
}

// Sends damaged bytes along both ways in, as a server answer and as a stored imprint. Each must
// end in a plain refusal or an absent value, with nothing stored and no crash.
TEST_F(OLBuildPayloadTest, HostileAnswersAndStoredValuesDoNoHarm) {
  std::string deep;
  // Each repeat of three bytes opens one more struct inside the last, so 5000 of them give 15000
  // bytes of nesting that a recursive reader without a depth limit could overflow the stack on.
  for (int i = 0; i < 5000; ++i) deep += "0c0003";
  struct Case {
    std::string hex;
    bool accepted;
  };
  // The last row is the accepted one: the first field has the right number but the wrong type and
  // is passed over, then the same number follows as an integer 1. It has no imprint, so here too
  // nothing may be stored.
  const Case cases[] = {
      {"", false},
      {"08000100", false},                                  // resp_code cut short
      {"0b00027fffffff", false},                            // a text longer than the answer
      {"0c0003" "0d0001" "0b0c" "7fffffff", false},         // an imprint map of two thousand million entries
      {deep, false},                                        // structs nested past any sense
      {"0b000100000001310800010000000100", true},           // resp_code as a text (skipped), then as an i32
  };
  OLBuildPayload& payload = OLBuildPayload::sharedInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex.substr(0, 40));
    const std::string bytes = testing::bytesFromHex(c.hex);
    EXPECT_EQ(payload.verifyResponseData(bytes), c.accepted);
    EXPECT_EQ(payload.verifySLResponseData(bytes), c.accepted);
    EXPECT_EQ(storedImprintValues(), Values{});
    // The same bytes now take the place of the stored imprint, so the reading side meets the
    // damage as well.
    OLConfigureCache::setObject(nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), "olImprint");
    EXPECT_EQ(OLEnvelopeBuild::imprintProperty("x"), std::nullopt);
    // The next row expects an empty store.
    OLConfigureCache::removeObjectForKey("olImprint");
  }
  // Values that are valid JSON but not binary data.
  for (const nlohmann::json& wrongKind : {nlohmann::json("text"), nlohmann::json(12), nlohmann::json::object()}) {
    OLConfigureCache::setObject(wrongKind, "olImprint");
    EXPECT_EQ(OLEnvelopeBuild::imprintProperty("x"), std::nullopt);
    // The merge starts from an empty imprint here, and its result replaces the unusable value.
    OLBuildPayload::updateImprint(serverImprint({{"x", "y"}}));
    EXPECT_EQ(storedImprintValues(), (Values{{"x", "y"}})) << "a stored value of the wrong kind counts as none";
  }
  // Decoding failures must leave a trace in the log, not pass in silence.
  EXPECT_FALSE(logManager_.linesWithFormat("Exception occurred: %@, %@").empty());
}

}  // namespace
}  // namespace olcommon
