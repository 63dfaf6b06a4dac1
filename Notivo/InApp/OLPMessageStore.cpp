/*
 * Builds the SQL that keeps in-app messages and their usage counters, runs it on one shared
 * database handle and logs how each write went. Messages live in one of two cache tables picked by
 * OLPCacheTable, while the counters of both kinds share one statistics table keyed by msg_id.
 * open() comes first, since it opens the file and creates the tables the other statements name.
 * Counters grow in countStatistics; after an upload the row goes through settleStatistics or
 * releaseStatistics. Values are bound, and the table and column names put into the text come from
 * fixed strings.
 */
#include "Notivo/InApp/OLPMessageStore.h"

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/InApp/MessageSizes.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/OLPTools.h"
#include "OLCommon/OLLogBridge.h"

namespace notivo {
namespace {

// The order must match the counter columns in the insert of countStatistics, which emits one value
// per entry by position. A new counter needs an entry here, a case in columnName, and a place in
// both statistics inserts.
constexpr OLPStatisticsColumn kAllColumns[] = {
    OLPStatisticsColumn::num_display, OLPStatisticsColumn::num_open_full, OLPStatisticsColumn::num_open_top,
    OLPStatisticsColumn::num_open_bottom, OLPStatisticsColumn::num_close, OLPStatisticsColumn::num_duration,
    OLPStatisticsColumn::num_custom};

OLPDBManager& messageStore() { return OLPDBManager::shareDataBaseHandle(); }

std::string boundText(std::string_view value) { return std::string(value); }

// A reply without a message id names nothing that could be shown, counted or found again.
void logNoMessage() { olcommon::sdk_debug_log("in-app message without msg_id: not stored"); }

// Content longer than a message may be is not kept: a read would take it for damage.
bool keepsContent(std::string_view what, std::string_view content) {
  // The limit itself still fits: content of exactly kLongestMessageContent bytes is kept. The size
  // is in bytes, not characters.
  if (content.size() <= kLongestMessageContent) return true;
  internal::logStoreFailure(what, OLPTools::errorWithType(kOLPErrorBadInput, "its content of " + std::to_string(content.size()) +
                                                                                 " bytes is longer than a message may be (" +
                                                                                 std::to_string(kLongestMessageContent) + " bytes)"));
  return false;
}

// Puts the table name between two fixed pieces, so " set state = ?" becomes "update ", the name,
// then " set state = ?". No space is added, so the piece after the name must bring its own.
// Selects and deletes replace the default start.
std::string inTable(OLPCacheTable table, std::string_view statementAfterName, std::string_view before = "update ") {
  return std::string(before) + tableName(table) + std::string(statementAfterName);
}

}  // namespace

const char* tableName(OLPCacheTable table) {
  return table == OLPCacheTable::card ? kOLPCardCacheTable : kOLPLaunchCacheTable;
}

// The result goes into SQL text unquoted, so it must stay a fixed string that is a real column
// name. The return after the switch is reached only by a value outside the enumeration.
const char* columnName(OLPStatisticsColumn column) {
  switch (column) {
    case OLPStatisticsColumn::num_display: return "num_display";
    case OLPStatisticsColumn::num_open_full: return "num_open_full";
    case OLPStatisticsColumn::num_open_top: return "num_open_top";
    case OLPStatisticsColumn::num_open_bottom: return "num_open_bottom";
    case OLPStatisticsColumn::num_close: return "num_close";
    case OLPStatisticsColumn::num_duration: return "num_duration";
    case OLPStatisticsColumn::num_custom: return "num_custom";
  }
  return "num_display";
}

// The path comes back even when opening failed, so a returned path is no proof of an open store.
std::filesystem::path OLPMessageStore::open(OLPCacheTable table) {
  const std::filesystem::path file = OLPDBManager::defaultPath();
  const foundation::Result<void> opened = messageStore().open(file);
  internal::logStoreResult("open", opened);
  // Without a store there is nothing to make tables in, and nothing more to say.
  if (opened) createTables(table);
  return file;
}

void OLPMessageStore::createTables(OLPCacheTable table) {
  for (const OLPStoreTable& made : kOLPStoreTables) {
    // Both sides are compared as string views because comparing the raw pointers would compare
    // addresses, not names. The statistics table passes for either display, since both count into
    // it.
    if (made.name != std::string_view(tableName(table)) && made.name != std::string_view(kOLPStatisticsTable)) continue;
    internal::logStoreResult(std::string("create ") + made.name, messageStore().updateSQL(made.create));
  }
}

void OLPMessageStore::insertCardMessage(std::string_view msgId, std::string_view label, std::string_view createtime,
                                        std::string_view expireTime, std::int64_t displaytimes,
                                        std::string_view content, std::string_view topImageUrl) {
  if (msgId.empty()) return logNoMessage();
  if (!keepsContent("keep a card message", content)) return;
  // The nine values fill the nine columns by position. displaytimes is the count of displays,
  // displaytime the date of one; a new row starts with the never date and as available.
  internal::logStoreResult("keep a card message", messageStore().updateSQL(
      "insert into OLPCardCacheTable(msg_id, label,createtime,expire_time,displaytimes ,displaytime ,content ,state "
      ",topimageurl ) values(?,?,?,?,?,?,?,?,?)",
      {boundText(msgId), boundText(label), boundText(createtime), boundText(expireTime), displaytimes, kOLPNeverDateText, boundText(content),
       kOLPADMessageStateAvaliable, boundText(topImageUrl)}));
}

void OLPMessageStore::insertLaunchMessage(std::string_view msgId, std::string_view createtime,
                                          std::string_view expireTime, std::int64_t displaytimes,
                                          std::string_view content, std::string_view topImageUrl,
                                          std::string_view bottomImageUrl) {
  if (msgId.empty()) return logNoMessage();
  if (!keepsContent("keep a launch message", content)) return;
  // Differs from the card row by having no label and by a bottom picture at the end, so the order
  // of the bound values differs too.
  internal::logStoreResult("keep a launch message", messageStore().updateSQL(
      "insert into OLPLaunchCacheTable(msg_id, createtime,expire_time,displaytimes ,displaytime ,content ,state "
      ",topimageurl ,bottomimageurl ) values(?,?,?,?,?,?,?,?,?)",
      {boundText(msgId), boundText(createtime), boundText(expireTime), displaytimes, kOLPNeverDateText, boundText(content),
       kOLPADMessageStateAvaliable, boundText(topImageUrl), boundText(bottomImageUrl)}));
}

// There is no where clause on purpose: all messages are withdrawn at once, and makeAvailable then
// brings back single ones by msg_id.
void OLPMessageStore::revokeAll(OLPCacheTable table) {
  internal::logStoreResult("revoke the messages",
                           messageStore().updateSQL(inTable(table, " set state = ?"), {kOLPADMessageStateRevoke}));
}

void OLPMessageStore::makeAvailable(OLPCacheTable table, std::string_view msgId) {
  internal::logStoreResult("make a message available again",
                           messageStore().updateSQL(inTable(table, " set state=? where msg_id=?"),
                                                    {kOLPADMessageStateAvaliable, boundText(msgId)}));
}

// Sets the count outright, whatever was left of the old one, unlike countDownDisplayTimes, which
// works from the stored value.
void OLPMessageStore::setDisplayTimes(OLPCacheTable table, std::string_view msgId, std::int64_t displaytimes) {
  internal::logStoreResult("renew a display count", messageStore().updateSQL(inTable(table, " set displaytimes=? where msg_id=?"),
                                                                          {displaytimes, boundText(msgId)}));
}

void OLPMessageStore::setDisplayTime(OLPCacheTable table, std::string_view msgId, std::string_view dateText) {
  internal::logStoreResult("stamp a display", messageStore().updateSQL(inTable(table, " set displaytime=? where msg_id=?"),
                                                                     {boundText(dateText), boundText(msgId)}));
}

// The subtraction happens inside the statement instead of after a read, so two displays counted at
// the same moment both take effect: 3 becomes 2, then 1.
void OLPMessageStore::countDownDisplayTimes(OLPCacheTable table, std::string_view msgId) {
  internal::logStoreResult("count a display down", messageStore().updateSQL(
                                                       inTable(table, " set displaytimes=displaytimes-1 where msg_id=?"),
                                                       {boundText(msgId)}));
}

// Text order equals time order only when both dates have the same form with leading zeros:
// "2026-01-09" sorts before "2026-01-10", but "2026-1-9" sorts after "2026-1-10".
std::vector<OLPRow> OLPMessageStore::unexpiredRows(OLPCacheTable table, std::string_view now) {
  return messageStore().selectMessagesWithSQL(inTable(table, " where expire_time > ?", "select * from "), {boundText(now)});
}

// Both this comparison and the one in unexpiredRows are strict, so a row that expires exactly at
// now is neither read nor deleted until now moves on.
void OLPMessageStore::deleteExpired(OLPCacheTable table, std::string_view now) {
  internal::logStoreResult("delete expired messages",
                           messageStore().updateSQL(inTable(table, " where expire_time < ?", "delete from "), {boundText(now)}));
}

// "or ignore" leaves an existing row with its counts alone. The eight zeros are the seven counters
// and the flag.
void OLPMessageStore::createStatistics(std::string_view msgId, std::int64_t msgType) {
  internal::logStoreResult("make a message's counters", messageStore().updateSQL(
      "insert or ignore into OLPStatisticsTable(msg_id, msg_type,num_display,num_open_full ,num_open_top "
      ",num_open_bottom ,num_close ,num_duration ,num_custom ,flag) values(?,?,0,0,0,0,0,0,0,0)",
      {boundText(msgId), msgType}));
}

void OLPMessageStore::countStatistics(std::string_view msgId, std::int64_t msgType, OLPStatisticsColumn column,
                                      std::int64_t amount) {
  // One statement, so that two counts never race; the column name comes from the enumeration.
  std::string values;
  // Exactly one entry becomes a placeholder, which keeps the three bound values in step. For
  // num_open_top this gives ",0,0,?,0,0,0,0", and the amount lands in the third counter.
  for (OLPStatisticsColumn each : kAllColumns) values += each == column ? ",?" : ",0";
  const std::string name = columnName(column);
  // "excluded" is the row that could not be inserted, so its column holds the amount: with 4
  // stored and 1 counted, the update writes 4+1=5. The other counters, msg_type and flag of an
  // existing row stay untouched.
  internal::logStoreResult(std::string("count ") + columnName(column), messageStore().updateSQL(
      "insert into OLPStatisticsTable(msg_id, msg_type,num_display,num_open_full ,num_open_top ,num_open_bottom "
      ",num_close ,num_duration ,num_custom ,flag) values(?,?" + values + ",0) on conflict(msg_id) do update set " +
          name + "=" + name + "+excluded." + name,
      {boundText(msgId), msgType, amount}));
}

void OLPMessageStore::settleStatistics(std::string_view msgId, const std::map<OLPStatisticsColumn, std::int64_t>& sent) {
  // Each statement is one step, so a count made between them is kept: the row goes only when
  // every counter is back at 0.
  std::string assignments = "flag=0";
  // The placeholders are positional, so amounts are added in the same pass that writes their
  // assignments, and the msg_id of the where clause goes last.
  std::vector<OLPSQLValue> values;
  for (const auto& [column, amount] : sent) {
    const std::string name = columnName(column);
    // Takes off only what was sent: 5 stored and 3 sent leaves 2, the displays counted during the
    // upload. max() stops the result at 0 when less is stored than was sent.
    assignments += "," + name + "=max(" + name + "-?,0)";
    values.emplace_back(amount);
  }
  values.emplace_back(boundText(msgId));
  internal::logStoreResult("take uploaded counts off",
                           messageStore().updateSQL("update OLPStatisticsTable set " + assignments + " where msg_id=?", values));
  std::string nothingCounted;
  // A single counter above 0 keeps the row, and so does a flag that was set again since the update
  // above.
  for (OLPStatisticsColumn each : kAllColumns) nothingCounted += std::string(" and ") + columnName(each) + "<=0";
  internal::logStoreResult("delete counters sent",
                           messageStore().updateSQL("delete from OLPStatisticsTable where msg_id=? and flag=0" + nothingCounted,
                                                    {boundText(msgId)}));
}

// The counts stay on the row, so the next upload carries them together with those added in the
// meantime.
void OLPMessageStore::releaseStatistics(std::string_view msgId) {
  internal::logStoreResult("give counters back for the next upload",
                           messageStore().updateSQL("update OLPStatisticsTable set flag=0 where msg_id=?", {boundText(msgId)}));
}

}  // namespace notivo
