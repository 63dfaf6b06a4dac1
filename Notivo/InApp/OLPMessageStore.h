#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Notivo/InApp/OLPDBManager.h"

namespace notivo {

// The two message caches of the store.
enum class OLPCacheTable { card, launch };
// The counters of "OLPStatisticsTable".
enum class OLPStatisticsColumn { num_display, num_open_full, num_open_top, num_open_bottom, num_close, num_duration, num_custom };

const char* tableName(OLPCacheTable table);
const char* columnName(OLPStatisticsColumn column);

// The statements the in-app displays run on the store, each with its values bound, on the shared
// OLPDBManager. Any thread. A failure changes nothing and leaves an error line saying what was
// not done.
class OLPMessageStore {
 public:
  OLPMessageStore() = delete;

  // Opens the store in Documents (a failure leaves a line) and creates the display's table;
  // returns the file's path.
  static std::filesystem::path open(OLPCacheTable table);
  // The CREATE statements of the table and of "OLPStatisticsTable".
  static void createTables(OLPCacheTable table);

  // A new available row (a row with that msg_id already there stays as it is, unless it is
  // damaged); none without a msg_id or with content longer than kLongestMessageContent.
  static void insertCardMessage(std::string_view msgId, std::string_view label, std::string_view createtime,
                                std::string_view expireTime, std::int64_t displaytimes, std::string_view content,
                                std::string_view topImageUrl);
  static void insertLaunchMessage(std::string_view msgId, std::string_view createtime, std::string_view expireTime,
                                  std::int64_t displaytimes, std::string_view content, std::string_view topImageUrl,
                                  std::string_view bottomImageUrl);
  // Every row of the table becomes revoked.
  static void revokeAll(OLPCacheTable table);
  static void makeAvailable(OLPCacheTable table, std::string_view msgId);
  static void setDisplayTimes(OLPCacheTable table, std::string_view msgId, std::int64_t displaytimes);
  static void setDisplayTime(OLPCacheTable table, std::string_view msgId, std::string_view dateText);
  // displaytimes lowered by one (a negative count stays negative: unlimited).
  static void countDownDisplayTimes(OLPCacheTable table, std::string_view msgId);
  // Rows whose expire_time is after `now` (date texts compare as text).
  static std::vector<OLPRow> unexpiredRows(OLPCacheTable table, std::string_view now);
  // Deletes rows whose expire_time is before `now`.
  static void deleteExpired(OLPCacheTable table, std::string_view now);

  // The all-zero counters row of a message, unless it has one.
  static void createStatistics(std::string_view msgId, std::int64_t msgType);
  // One counted action in one step: the column grows by `amount`, the row made (with msg_type,
  // the other counters 0, flag 0) when there is none.
  static void countStatistics(std::string_view msgId, std::int64_t msgType, OLPStatisticsColumn column,
                              std::int64_t amount = 1);
  // After an "ok" upload: the counts it carried (by column) come off the row, which is given back
  // (flag 0) and deleted once it counts nothing, so counts made while it was in flight stay.
  static void settleStatistics(std::string_view msgId, const std::map<OLPStatisticsColumn, std::int64_t>& sent);
  // After a failed upload: the row is given back (flag 0) as it is.
  static void releaseStatistics(std::string_view msgId);
};

}  // namespace notivo
