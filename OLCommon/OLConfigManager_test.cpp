/*
 * Checks how the server's switch text becomes field switches, how those are kept on disk, and how
 * they answer isValidField. The first test feeds texts straight to the converter. The others go
 * through the fixture, which puts a text in the imprint, has the shared manager update itself, and
 * then compares both the file and the answers given from memory.
 */
#include "OLCommon/OLConfigManager.h"

#include <gtest/gtest.h>

#include "OLCommon/testing/LibraryTest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/testing/FaultInjectingFileSystem.h"

namespace olcommon {
namespace {

// Builds the full expected dictionary. All six names are present even when false, so a converter
// that left out a switched-off field would fail the comparison.
nlohmann::json switches(bool idfa, bool idfv, bool halvexid, bool jailbroken, bool winfo, bool lbs) {
  return {{"header_idfa", idfa},          {"header_idfv", idfv}, {"header_halvexid", halvexid},
          {"header_is_jailbroken", jailbroken}, {"inner_winfo", winfo}, {"inner_lbs", lbs}};
}

TEST(OLConfigManagerTextTest, TheSwitchTextConvertsBitByBitOrToNothing) {
  // An empty object, which does not compare equal to null, so a refused text has to give {}
  // exactly.
  const nlohmann::json none = nlohmann::json::object();
  struct Case {
    const char* text;
    nlohmann::json expected;
  };
  // The rows fix the bit values: in the header number 2 is idfa, 4 idfv, 16 halvexid and 4096
  // jailbroken; in the inner number 2 is winfo and 8 lbs. So 4118 = 4096 + 16 + 4 + 2 and 10 = 8 +
  // 2 switch everything on. Spaces around a number and a third part after the inner number are
  // tolerated.
  const Case cases[] = {
      {"1000@2,0", switches(true, false, false, false, false, false)},
      {"1001@4118,10", switches(true, true, true, true, true, true)},
      {"2000@4096,8", switches(false, false, false, true, false, true)},
      {"1000@ 6 , 2 ", switches(true, true, false, false, true, false)},
      {"1000@2,0,9", switches(true, false, false, false, false, false)},
      {"999@2,0", none},
      {"abc@2,0", none},
      {"2,0", none},
      {"1000@", none},
      {"1000@2", none},
      {"1000@,0", none},
      {"1000@x,0", none},
      {"1000@-2,0", none},
      {"1000@2,99999999999999999999999", none},
      {"", none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OLConfigManager::serverConfigDic(c.text), c.expected) << c.text;
  }
}

class OLConfigManagerTest : public testing::LibraryTest {
 protected:
  OLConfigManagerTest() { useBuilder(); }

  // The imprint is changed before the update because updateServerConfig reads "cfgfd" from it.
  void serverSends(const char* cfgfd) {
    builder_->imprint["cfgfd"] = cfgfd;
    OLConfigManager::shareInstance().updateServerConfig();
  }
  // Reads the file and not the manager's memory. A missing or unreadable file gives null, which
  // differs from a stored empty dictionary.
  nlohmann::json storedServerSwitches() {
    foundation::Result<std::string> bytes = foundation::readStoredFile(OLConfigManager::shareInstance().serverPath());
    if (!bytes) return nullptr;
    return foundation::unarchivedObject(bytes.value()).value_or(nullptr);
  }
};

TEST_F(OLConfigManagerTest, EveryFieldIsAllowedUntilTheServerSwitchesItOff) {
  OLConfigManager& manager = OLConfigManager::shareInstance();
  const nlohmann::json everything = switches(true, true, true, true, true, true);
  EXPECT_EQ(manager.localConfig(), everything);
  EXPECT_EQ(manager.readLocalConfig(), everything);
  EXPECT_TRUE(OLConfigManager::isValidField("header_idfv"));

  serverSends("1000@2,0");
  EXPECT_TRUE(OLConfigManager::isValidField("header_idfa"));
  EXPECT_FALSE(OLConfigManager::isValidField("header_idfv"));
  EXPECT_FALSE(OLConfigManager::isValidField("inner_lbs"));
  // A name without a switch is allowed, yet the empty name is refused.
  EXPECT_TRUE(OLConfigManager::isValidField("a_field_no_list_holds"));
  EXPECT_FALSE(OLConfigManager::isValidField(""));
}

TEST_F(OLConfigManagerTest, AnUnreadableSwitchTextKeepsTheStoredSwitchesAcrossALaunch) {
  serverSends("1000@2,0");
  const nlohmann::json stored = storedServerSwitches();
  // Each text breaks another rule: version too low, no comma, a word for a number, no "@". Had a 6
  // been accepted, 6 = 2 + 4 would have allowed idfv, so the false answer below proves the text
  // was ignored.
  for (const char* malformed : {"999@6,10", "1000@6", "1000@six,10", "junk"}) {
    serverSends(malformed);
    EXPECT_EQ(storedServerSwitches(), stored) << malformed;
    EXPECT_FALSE(OLConfigManager::isValidField("header_idfv")) << malformed;
  }

  relaunch();
  useBuilder();
  // After the relaunch this text brings no switches of its own, so the refusal of idfv can come
  // only from the stored file.
  serverSends("999@6,10");
  EXPECT_FALSE(OLConfigManager::isValidField("header_idfv"));
  EXPECT_TRUE(OLConfigManager::isValidField("header_idfa"));

  serverSends("1000@6,0");
  EXPECT_TRUE(OLConfigManager::isValidField("header_idfv"));
}

TEST_F(OLConfigManagerTest, OnlyDictionariesOfAKnownTypeAreSaved) {
  OLConfigManager::saveConfig({{"header_idfa", false}}, 3);
  OLConfigManager::saveConfig(nlohmann::json::array({1}), OLConfigManager::kServerConfig);
  // Null shows that neither the unknown type 3 nor the array under a known type left a server
  // file.
  EXPECT_TRUE(storedServerSwitches().is_null());
  OLConfigManager::saveConfig({{"header_idfa", false}}, OLConfigManager::kServerConfig);
  EXPECT_EQ(storedServerSwitches(), (nlohmann::json{{"header_idfa", false}}));
}

TEST_F(OLConfigManagerTest, ASwitchFileThatCannotBeWrittenIsLogged) {
  OLConfigManager::saveConfig({{"header_idfa", true}}, OLConfigManager::kServerConfig);
  {
    // The injected failure is confined to this block, so the file is read back afterwards with the
    // normal file system.
    foundation::testing::FaultInjectingFileSystem files(foundation::testing::FaultInjectingFileSystem::Fault::fail, 1);
    OLConfigManager::saveConfig({{"header_idfa", false}}, OLConfigManager::kServerConfig);
  }
  // The failed write must leave the earlier content whole, neither emptied nor half replaced.
  EXPECT_EQ(storedServerSwitches(), (nlohmann::json{{"header_idfa", true}}));
  EXPECT_EQ(logManager_.linesWithFormat("The configuration file %@ could not be written.").size(), 1u);
}

}  // namespace
}  // namespace olcommon
