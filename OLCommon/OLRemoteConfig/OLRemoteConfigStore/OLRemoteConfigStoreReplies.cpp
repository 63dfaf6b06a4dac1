/*
 * Keeps replies in remoteConfigTable, one row per identifier, each with a status that the reads
 * select by. A save replaces the row of its identifier and, for a ready reply, clears ready ones
 * that would not be read again. Promotion gives one row a new status and clears the others of that
 * status. Reads pick either the last saved reply of the current app version or the highest
 * identifier of any version, then go from row to text to parsed object; a step that finds nothing
 * makes the result empty. Changes run in transactions, so that their statements belong together.
 */
#include <cmath>
#include <cstdio>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDatabase.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigStore.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/internal/StoreRows.h"
#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

namespace olcommon {
namespace {

constexpr const char* kDeleteReplyOfIdentifier = "DELETE FROM remoteConfigTable where identifier = ?";
constexpr const char* kInsertReply =
    "INSERT INTO remoteConfigTable (originStr,jsonStr,checkSum,appVersion,activeType,identifier) VALUES "
    "(?,?,?,?,?,?)";
// Activation takes the highest ready reply and the start reads the one saved last: any other
// ready reply would never be read again.
constexpr const char* kDeleteUnreadReadyReplies =
    "DELETE FROM remoteConfigTable where activeType = ? AND identifier != ? AND identifier < "
    "(SELECT MAX(identifier) FROM remoteConfigTable where activeType = ?)";
// Picks the newest row id, not the highest identifier, and only for the given app version: after
// saves of 9 and then 7 this finds 7, while kSelectHighestReply finds 9.
constexpr const char* kSelectLastSavedReply =
    "select _OLRemoteConfigID from remoteConfigTable where appversion = ? AND activeType = ?  ORDER BY "
    "_OLRemoteConfigID DESC ";
constexpr const char* kSelectHighestReply =
    "select _OLRemoteConfigID from remoteConfigTable where activeType = ?  ORDER BY identifier DESC ";
constexpr const char* kCountRepliesOfIdentifier = "SELECT COUNT(*) FROM remoteConfigTable where  identifier = ?";
constexpr const char* kDeleteOtherRepliesOfStatus =
    "DELETE FROM remoteConfigTable where activeType = ? AND identifier != ?";
constexpr const char* kUpdateReplyStatus = "UPDATE remoteConfigTable SET activeType = ?  where  identifier = ?";
constexpr const char* kDeleteRepliesOfStatus = "DELETE FROM remoteConfigTable where activeType = ?";

// The identifier's row takes the status, the other rows of that status go, and then every row of
// `deleteAfterUpdate`; false when no row has the identifier.
bool promoteReply(internal::StoreSession& session, double identifier, int activeStatus,
                  std::optional<int> deleteAfterUpdate) {
  const std::int64_t status = activeStatus;
  // The first delete spares the identifier's own row, which may already have the status. changes()
  // counts the rows of the latest statement, so it must directly follow the UPDATE; zero means the
  // identifier is unknown. The delete has run by then, so this belongs inside inTransaction.
  // deleteAfterUpdate must differ from activeStatus, or the promoted row is deleted too.
  return session.updated(kDeleteOtherRepliesOfStatus, {status, identifier}) &&
         session.updated(kUpdateReplyStatus, {status, identifier}) && session.db().changes() > 0 &&
         (!deleteAfterUpdate ||
          session.updated(kDeleteRepliesOfStatus, {static_cast<std::int64_t>(*deleteAfterUpdate)}));
}

}  // namespace

bool OLRemoteConfigStore::saveRemoteConfig(const nlohmann::json& reply, double identifier, int activeStatus) {
  if (!reply.is_object()) return false;
  std::optional<std::string> text = OLRemoteConfigUtility::JSONFragment(reply);
  return text && saveRemoteConfigStr(*text, identifier, activeStatus);
}

bool OLRemoteConfigStore::saveRemoteConfigStr(std::string_view text, double identifier, int activeStatus) {
  // SQLite stores NaN as NULL, which no look-up by identifier would match. The text must parse to
  // an object, because the getters return only objects.
  if (!std::isfinite(identifier) || !internal::storedObject(std::string(text))) return false;
  const std::string version = OLRemoteConfigUtility::appVersionString();
  // The longest %f output of a finite double is a sign, 309 digits, a point and 6 decimals, 317
  // characters, and so fits. For 1234.9 the text is 1234.900000.
  char checkSum[400];
  std::snprintf(checkSum, sizeof checkSum, "%f", identifier);
  const std::int64_t status = activeStatus;
  return inTransaction([&](internal::StoreSession& session) {
    // The delete ignores the status, so saving an identifier again also replaces a row that was
    // active. The clean-up follows the insert so that MAX sees the new row: with ready rows 5 and
    // 9, saving 7 removes 5 and keeps 7 and 9, while saving 12 leaves only 12.
    return session.updated(kDeleteReplyOfIdentifier, {identifier}) &&
           session.updated(kInsertReply, {std::string(text), std::string(text), std::string(checkSum), version,
                                          status, identifier}) &&
           (status != kActiveStatusReady || session.updated(kDeleteUnreadReadyReplies, {status, identifier, status}));
  });
}

std::optional<nlohmann::json> OLRemoteConfigStore::getRemoteConfigDicStrWithActiveStatus(int activeStatus) {
  const std::string version = OLRemoteConfigUtility::appVersionString();
  std::optional<nlohmann::json> row;
  inDatabase([&](internal::StoreSession& session) {
    row = session.firstRow(kRepliesTable, kSelectLastSavedReply, {version, static_cast<std::int64_t>(activeStatus)});
    return true;
  });
  return row;
}

std::optional<std::string> OLRemoteConfigStore::getRemoteConfigStrWithActiveStatus(int activeStatus) {
  return internal::textMember(getRemoteConfigDicStrWithActiveStatus(activeStatus), "jsonStr");
}

std::optional<nlohmann::json> OLRemoteConfigStore::getRemoteConfigWithActiveStatus(int activeStatus) {
  return internal::storedObject(getRemoteConfigStrWithActiveStatus(activeStatus));
}

std::optional<nlohmann::json> OLRemoteConfigStore::getRemoteConfigDicStrUSingIdentifierWithActiveStatus(
    int activeStatus) {
  std::optional<nlohmann::json> row;
  inDatabase([&](internal::StoreSession& session) {
    row = session.firstRow(kRepliesTable, kSelectHighestReply, {static_cast<std::int64_t>(activeStatus)});
    return true;
  });
  return row;
}

std::optional<nlohmann::json> OLRemoteConfigStore::getRemoteConfigUsingIdentifierWithActiveStatus(int activeStatus) {
  return internal::storedObject(
      internal::textMember(getRemoteConfigDicStrUSingIdentifierWithActiveStatus(activeStatus), "jsonStr"));
}

bool OLRemoteConfigStore::checkRemoteConfigWithIdentifier(double identifier) {
  std::optional<std::int64_t> count;
  inDatabase([&](internal::StoreSession& session) {
    count = session.countOf(kCountRepliesOfIdentifier, {identifier});
    return true;
  });
  // An empty count, from a failed read or a closed store, is unequal to 1 and gives false.
  return count == 1;
}

bool OLRemoteConfigStore::doUpdateRemoteConfigWithIdentifier(double identifier, int activeStatus) {
  return inTransaction(
      [&](internal::StoreSession& session) { return promoteReply(session, identifier, activeStatus, std::nullopt); });
}

bool OLRemoteConfigStore::doUpdateRemoteConfigWithIdentifier(double identifier, int activeStatus,
                                                             int deleteAfterUpdate) {
  return inTransaction(
      [&](internal::StoreSession& session) {
        return promoteReply(session, identifier, activeStatus, deleteAfterUpdate);
      });
}

bool OLRemoteConfigStore::updateRemoteConfigWithIdentifier(double identifier, int activeStatus) {
  // The check and the promotion are separate steps. If the row goes away in between, promoteReply
  // still returns false because its UPDATE changes nothing.
  return checkRemoteConfigWithIdentifier(identifier) && doUpdateRemoteConfigWithIdentifier(identifier, activeStatus);
}

bool OLRemoteConfigStore::updateRemoteConfigReadyToActiveWithIdentifier() {
  // Read and promoted in one transaction, so that a save in between cannot slip through.
  return inTransaction([&](internal::StoreSession& session) {
    std::optional<nlohmann::json> ready =
        session.firstRow(kRepliesTable, kSelectHighestReply, {static_cast<std::int64_t>(kActiveStatusReady)});
    if (!ready || !ready->contains("identifier") || !(*ready)["identifier"].is_number()) return false;
    // With ready replies 5 and 9 and an active 3, the 3 is deleted, 9 becomes active, and then 5
    // goes as the remaining ready one.
    return promoteReply(session, (*ready)["identifier"].get<double>(), kActiveStatusActive, kActiveStatusReady);
  });
}

bool OLRemoteConfigStore::deleteRemoteConfigWichIdentifier(double identifier, int /*every status*/) {
  // An identifier without a row is no failure here, unlike in promoteReply, because changes() is
  // not asked.
  return inTransaction(
      [&](internal::StoreSession& session) { return session.updated(kDeleteReplyOfIdentifier, {identifier}); });
}

}  // namespace olcommon
