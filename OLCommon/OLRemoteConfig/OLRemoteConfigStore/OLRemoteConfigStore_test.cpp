/*
 * Checks what the configuration store keeps, replaces, refuses and removes, with one suite for the
 * app's defaults and one for the remote replies. A case saves through the store, then compares the
 * store's own reads with what the fixture reads straight from the tables. Some cases write rows or
 * triggers with raw SQL to set up states that the store's own saves refuse or cannot produce.
 * Application version and relaunch are switched through the fixture within a case, so the order of
 * statements in a case is part of what it tests.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"

#include <gtest/gtest.h>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/testing/RemoteConfigStoreTest.h"

namespace olcommon {
namespace {

using nlohmann::json;

// The raw INSERT statements further down write activeType 1 and count on that being the ready
// status.
constexpr int kReady = OLRemoteConfigStore::kActiveStatusReady;
constexpr int kActive = OLRemoteConfigStore::kActiveStatusActive;

class RemoteConfigDefaults : public testing::RemoteConfigStoreTest {};

TEST_F(RemoteConfigDefaults, OneRowPerApplicationVersionAndOnlyTheCurrentVersionIsRead) {
  EXPECT_EQ(store().getDefaultsConfig(), std::nullopt);
  ASSERT_TRUE(store().saveDefaultsConfig({{"a", 1}}));
  ASSERT_TRUE(store().saveDefaultsConfig({{"a", 2}}));
  // Both saves ran under version 1.0, so the second replaced the first and one row is left.
  EXPECT_EQ(store().getDefaultsConfig(), json({{"a", 2}}));
  EXPECT_EQ(rows("select appVersion, originStr, jsonStr from defaultsConfigTable"),
            json::parse(R"([{"appVersion": "1.0", "originStr": "{\"a\":2}", "jsonStr": "{\"a\":2}"}])"));

  useAppVersion("2.0");
  EXPECT_EQ(store().getDefaultsConfig(), std::nullopt) << "an update starts without defaults";
  // An empty object is a value of its own: it is stored and read back as {}, not as the nullopt of
  // a version without defaults.
  ASSERT_TRUE(store().saveDefaultsConfig(json::object()));
  EXPECT_EQ(store().getDefaultsConfig(), json::object());
  EXPECT_EQ(rows("select appVersion from defaultsConfigTable order by appVersion").size(), 2u)
      << "the old version's row stays";
}

TEST_F(RemoteConfigDefaults, QuotesAndOtherTextComeBackUnchangedAfterARelaunch) {
  // The quotes would end an SQL literal early if values were pasted into the statement, so they
  // have to travel as data. The last pair covers characters of more than one byte.
  const json defaults = {{"it's", "O'Brien"}, {"sql", "'); DROP TABLE defaultsConfigTable; --"}, {"u", "\u00e9\u4e2d"}};
  ASSERT_TRUE(store().saveDefaultsConfig(defaults));
  relaunch();
  EXPECT_EQ(store().getDefaultsConfig(), defaults);
  // dump() writes object keys in sorted order, so the stored text can be compared character by
  // character.
  EXPECT_EQ(store().getDefaultsConfigStr(), defaults.dump());
}

TEST_F(RemoteConfigDefaults, WhatIsNoObjectIsNotStored) {
  ASSERT_TRUE(store().saveDefaultsConfig({{"a", 1}}));
  EXPECT_FALSE(store().saveDefaultsConfig(json::array({1})));
  EXPECT_FALSE(store().saveDefaultsConfig(nullptr));
  // "[1]" is valid JSON but an array, while "not json" and the cut-off object do not parse. Both
  // kinds are refused.
  for (const char* text : {"", "[1]", "not json", "{\"a\":"}) EXPECT_FALSE(store().saveDefaultsConfigStr(text)) << text;
  EXPECT_EQ(store().getDefaultsConfig(), json({{"a", 1}}));
}

TEST_F(RemoteConfigDefaults, AFailedInsertKeepsTheDefaultsItWouldHaveReplaced) {
  ASSERT_TRUE(store().saveDefaultsConfig({{"a", 1}}));
  refuseInsertsInto("defaultsConfigTable");
  EXPECT_FALSE(store().saveDefaultsConfig({{"a", 2}}));
  // The old row may only disappear together with a successful insert; removing it on its own first
  // would leave no defaults here.
  EXPECT_EQ(store().getDefaultsConfig(), json({{"a", 1}}));
}

TEST_F(RemoteConfigDefaults, ASaveWhoseCommitFailsIsAFailureAndKeepsTheDefaults) {
  ASSERT_TRUE(store().saveDefaultsConfig({{"a", 1}}));
  // A deferred foreign key fails only at the commit.
  run("PRAGMA foreign_keys = ON");
  // The parent table stays empty, so any child row that points to it breaks the foreign key.
  run("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
  run("CREATE TABLE child (p REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
  // Each insert into defaultsConfigTable now also adds a child with p = 1 and no parent. The
  // insert itself succeeds, and the violation shows when the transaction ends.
  run("CREATE TRIGGER orphan AFTER INSERT ON defaultsConfigTable BEGIN INSERT INTO child VALUES (1); END");
  EXPECT_FALSE(store().saveDefaultsConfig({{"a", 2}}));
  EXPECT_EQ(store().getDefaultsConfig(), json({{"a", 1}}));
  run("DROP TRIGGER orphan");
  // SQLite keeps a transaction open when a deferred key refuses its commit. This save can only
  // work if the failed one was rolled back.
  EXPECT_TRUE(store().saveDefaultsConfig({{"a", 3}}));
  EXPECT_EQ(store().getDefaultsConfig(), json({{"a", 3}}));
}

class RemoteConfigReplies : public testing::RemoteConfigStoreTest {};

TEST_F(RemoteConfigReplies, ASaveReplacesTheRowOfItsIdentifierWithTheNewStatus) {
  ASSERT_TRUE(store().saveRemoteConfig(reply(3, "old"), 3, kActive));
  // The identifier alone decides which row is replaced. The status differs here, and still no
  // second row for 3 appears.
  ASSERT_TRUE(store().saveRemoteConfig(reply(3, "new"), 3, kReady));
  EXPECT_EQ(replyStates(), json({{"3", kReady}}));
  EXPECT_EQ(store().getRemoteConfigWithActiveStatus(kReady), reply(3, "new"));
  EXPECT_EQ(store().getRemoteConfigWithActiveStatus(kActive), std::nullopt);
  EXPECT_TRUE(store().checkRemoteConfigWithIdentifier(3));
  EXPECT_FALSE(store().checkRemoteConfigWithIdentifier(4));
}

TEST_F(RemoteConfigReplies, RowsCarryTheTextTheVersionAndTheIdentifierPrintedWithSixDecimals) {
  // The half is exact in a double, so the comparisons below need no tolerance.
  ASSERT_TRUE(store().saveRemoteConfig(reply(1700000000123.5), 1700000000123.5, kReady));
  std::optional<json> row = store().getRemoteConfigDicStrWithActiveStatus(kReady);
  ASSERT_TRUE(row);
  // checkSum holds the identifier as text, not a digest of the reply.
  EXPECT_EQ((*row)["checkSum"], "1700000000123.500000");
  EXPECT_EQ((*row)["appVersion"], "1.0");
  EXPECT_EQ((*row)["identifier"], 1700000000123.5);
  EXPECT_EQ((*row)["activeType"], kReady);
  EXPECT_EQ((*row)["originStr"], (*row)["jsonStr"]);
  EXPECT_EQ(store().getRemoteConfigStrWithActiveStatus(kReady), reply(1700000000123.5).dump());
  for (const char* never : {"version_number", "update_time", "update_type", "activeTs", "beginTs", "endTs"}) {
    EXPECT_TRUE((*row)[never].is_null()) << never;
  }
}

TEST_F(RemoteConfigReplies, LastSavedUnderThisVersionAgainstHighestIdentifierOfAnyVersion) {
  ASSERT_TRUE(store().saveRemoteConfig(reply(9), 9, kReady));
  useAppVersion("2.0");
  ASSERT_TRUE(store().saveRemoteConfig(reply(7), 7, kReady));
  ASSERT_TRUE(store().saveRemoteConfig(reply(5), 5, kReady));
  // This read goes by the order of saving within the current version, so it gives 5 although 7 was
  // saved under 2.0 too and is higher. The read by identifier ignores the version and gives 9.
  EXPECT_EQ(store().getRemoteConfigWithActiveStatus(kReady), reply(5)) << "saved last under 2.0";
  EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kReady), reply(9)) << "highest of any version";
  // JSON numbers compare by value, so an integer 9 would equal 9.0 as well.
  EXPECT_EQ((*store().getRemoteConfigDicStrUSingIdentifierWithActiveStatus(kReady))["identifier"], 9.0);
}

// A large reply fetched at every new configuration must not pile up: only the ready replies that
// can still be read stay, the one saved last and the highest.
TEST_F(RemoteConfigReplies, AReadySaveKeepsOnlyItselfAndTheHighestReadyReply) {
  // Defaults are saved first to show at the end that clearing out replies leaves them alone.
  ASSERT_TRUE(store().saveDefaultsConfig({{"a", 1}}));
  ASSERT_TRUE(store().saveRemoteConfig(reply(3), 3, kActive));
  // Saving 7 drops 5, and saving 8 drops 7, because each time the new reply is both the last and
  // the highest. The active 3 does not count among the ready ones.
  for (double ts : {5, 7, 8}) ASSERT_TRUE(store().saveRemoteConfig(reply(ts), ts, kReady));
  EXPECT_EQ(replyStates(), json({{"3", kActive}, {"8", kReady}}));
  ASSERT_TRUE(store().saveRemoteConfig(reply(6), 6, kReady));
  EXPECT_EQ(replyStates(), json({{"3", kActive}, {"6", kReady}, {"8", kReady}})) << "8 is highest, 6 saved last";
  // Now 4 is the last saved and 8 still the highest, so 6 goes.
  ASSERT_TRUE(store().saveRemoteConfig(reply(4), 4, kReady));
  EXPECT_EQ(replyStates(), json({{"3", kActive}, {"4", kReady}, {"8", kReady}}));
  EXPECT_EQ(store().getRemoteConfigWithActiveStatus(kReady), reply(4));
  EXPECT_EQ(store().getDefaultsConfig(), json({{"a", 1}}));
  // Activation picks 8, the highest, not 4, the last saved, and removes both 4 and the formerly
  // active 3.
  ASSERT_TRUE(store().updateRemoteConfigReadyToActiveWithIdentifier());
  EXPECT_EQ(replyStates(), json({{"8", kActive}}));
}

TEST_F(RemoteConfigReplies, ActivationLeavesOnlyTheHighestReadyReplyActive) {
  ASSERT_TRUE(store().saveRemoteConfig(reply(5), 5, kReady));
  ASSERT_TRUE(store().saveRemoteConfig(reply(7), 7, kReady));
  // The active reply is saved last and has the lowest identifier, so neither protects it from
  // being replaced by 7.
  ASSERT_TRUE(store().saveRemoteConfig(reply(3), 3, kActive));
  EXPECT_TRUE(store().updateRemoteConfigReadyToActiveWithIdentifier());
  EXPECT_EQ(replyStates(), json({{"7", kActive}}));
  EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kActive), reply(7));

  // Without a ready reply the call must fail before it removes anything, or the app would lose its
  // active configuration.
  EXPECT_FALSE(store().updateRemoteConfigReadyToActiveWithIdentifier()) << "nothing ready";
  EXPECT_EQ(replyStates(), json({{"7", kActive}}));
}

TEST_F(RemoteConfigReplies, SavesAsActiveAddUpUntilTheNextActivation) {
  ASSERT_TRUE(store().saveRemoteConfig(reply(1), 1, kActive));
  ASSERT_TRUE(store().saveRemoteConfig(reply(2), 2, kActive));
  // Unlike a ready save, an active save clears out no other row.
  EXPECT_EQ(replyStates(), json({{"1", kActive}, {"2", kActive}}));
  EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kActive), reply(2));
  relaunch();
  EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kActive), reply(2)) << "what the next start loads";
}

TEST_F(RemoteConfigReplies, AnUpdateToAnIdentifierNoRowHasChangesNothing) {
  ASSERT_TRUE(store().saveRemoteConfig(reply(1), 1, kActive));
  ASSERT_TRUE(store().saveRemoteConfig(reply(2), 2, kReady));
  EXPECT_FALSE(store().doUpdateRemoteConfigWithIdentifier(99, kActive));
  EXPECT_FALSE(store().doUpdateRemoteConfigWithIdentifier(99, kActive, kReady));
  EXPECT_FALSE(store().updateRemoteConfigWithIdentifier(99, kActive));
  // Each failed update must leave the other rows as they were, including the active 1 that a
  // successful one would remove.
  EXPECT_EQ(replyStates(), json({{"1", kActive}, {"2", kReady}}));

  // With a matching row, 2 becomes active and the previously active 1 is removed.
  EXPECT_TRUE(store().updateRemoteConfigWithIdentifier(2, kActive));
  EXPECT_EQ(replyStates(), json({{"2", kActive}}));
}

TEST_F(RemoteConfigReplies, DeletingAnIdentifierTakesItsRowWhateverTheStatus) {
  ASSERT_TRUE(store().saveRemoteConfig(reply(1), 1, kActive));
  ASSERT_TRUE(store().saveRemoteConfig(reply(2), 2, kReady));
  // Row 1 is active while the call names the ready status, and the row goes all the same.
  EXPECT_TRUE(store().deleteRemoteConfigWichIdentifier(1, kReady));
  EXPECT_EQ(replyStates(), json({{"2", kReady}}));
}

TEST_F(RemoteConfigReplies, AFailedInsertKeepsTheReplyItWouldHaveReplaced) {
  ASSERT_TRUE(store().saveRemoteConfig(reply(4, "kept"), 4, kActive));
  refuseInsertsInto("remoteConfigTable");
  EXPECT_FALSE(store().saveRemoteConfig(reply(4, "lost"), 4, kReady));
  EXPECT_EQ(store().getRemoteConfigWithActiveStatus(kActive), reply(4, "kept"));
}

TEST_F(RemoteConfigReplies, BadRepliesAndIdentifiersAreRefused) {
  // A good reply wrapped in an array is still no object.
  EXPECT_FALSE(store().saveRemoteConfig(json::array({reply(1)}), 1, kReady));
  EXPECT_FALSE(store().saveRemoteConfigStr("{\"cc\": [", 1, kReady));
  // SQLite stores a bound NaN as NULL, which would leave a row that no identifier finds.
  EXPECT_FALSE(store().saveRemoteConfig(reply(1), std::numeric_limits<double>::quiet_NaN(), kReady));
  EXPECT_FALSE(store().saveRemoteConfig(reply(1), std::numeric_limits<double>::infinity(), kReady));
  EXPECT_EQ(rows("select * from remoteConfigTable"), json::array());
}

TEST_F(RemoteConfigReplies, ARowWhoseStoredTextIsNoJSONObjectIsLeftOutOfEveryRead) {
  // The values cover broken JSON, JSON that is no object, a number, a blob and NULL. The blob's
  // bytes spell {}, yet it is refused because the column must hold text.
  const OLRemoteConfigDBValue texts[] = {std::string("{\"cc\": [oops"), std::string("[1, 2]"), std::string(""),
                                         std::int64_t{42}, OLRemoteConfigDBData{'{', '}'}, std::monostate{}};
  for (const OLRemoteConfigDBValue& jsonStr : texts) {
    // Raw SQL gets the row past the checks a save makes, so the reads have to catch it.
    run("INSERT INTO remoteConfigTable (appVersion, jsonStr, activeType, identifier) VALUES ('1.0', ?, 1, 1)",
        {jsonStr});
    EXPECT_EQ(store().getRemoteConfigDicStrWithActiveStatus(kReady), std::nullopt);
    EXPECT_EQ(store().getRemoteConfigStrWithActiveStatus(kReady), std::nullopt);
    EXPECT_EQ(store().getRemoteConfigWithActiveStatus(kReady), std::nullopt);
    EXPECT_EQ(store().getRemoteConfigUsingIdentifierWithActiveStatus(kReady), std::nullopt);
    // The table is empty again after each pass, so the next value is judged alone.
    EXPECT_EQ(rows("select identifier from remoteConfigTable"), json::array()) << "the row is removed";
  }
}

TEST_F(RemoteConfigReplies, AReadyRowWhoseIdentifierIsNoNumberIsNotActivatedButRemoved) {
  // The text {} is a valid object, so the identifier is the only reason to reject this row.
  run("INSERT INTO remoteConfigTable (appVersion, jsonStr, activeType, identifier) VALUES ('1.0', '{}', 1, 'x')");
  EXPECT_FALSE(store().updateRemoteConfigReadyToActiveWithIdentifier());
  EXPECT_EQ(rows("select activeType from remoteConfigTable"), json::array());
}

}  // namespace
}  // namespace olcommon
