#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace notivo {

// Keys of the statistics parameters (dealWithCacheStatisticsWithMsgid).
inline constexpr const char* kOLPStatisticsMsgIDKey = "kOLPADUserDefaultKeyForStatisticsMsgID";
inline constexpr const char* kOLPStatisticsMsgTypeKey = "kOLPADUserDefaultKeyForStatisticsMsgType";
inline constexpr const char* kOLPStatisticsDisplayTimesKey = "kOLPADUserDefaultKeyForStatisticsDisplayTimes";
inline constexpr const char* kOLPStatisticsFullClickTimesKey = "kOLPADUserDefaultKeyForStatisticsFullClickTimes";
inline constexpr const char* kOLPStatisticsTopClickTimesKey = "kOLPADUserDefaultKeyForStatisticsTopClickTimes";
inline constexpr const char* kOLPStatisticsBottomClickTimesKey = "kOLPADUserDefaultKeyForStatisticsBottomClickTimes";
inline constexpr const char* kOLPStatisticsSkipClickTimesKey = "kOLPADUserDefaultKeyForStatisticsSkipClickTimes";
inline constexpr const char* kOLPStatisticsDisPlayDurationKey = "kOLPADUserDefaultKeyForStatisticsDisPlayDuration";
inline constexpr const char* kOLPStatisticsCustomClickTimesKey = "kOLPADUserDefaultKeyForStatisticsCustomClickTimes";

inline constexpr const char* kOLPCacheTypeLaunch = "LaunchAD";
// The displaytime of a message never shown, and the last-reply time before any reply.
inline constexpr const char* kOLPNeverDateText = "2017-01-01 00:00:00";

// The in-app message code's toolbox: the standard user defaults, property lists in Documents,
// date texts, cache paths, MD5 names and the upload of cached statistics. Any thread.
//
// Date texts are "yyyy-MM-dd HH:mm:ss" at the fixed offset GMT+0800 whatever the device's zone,
// on the device clock; they order as texts. A text that does not parse is no date.
class OLPADTool {
 public:
  OLPADTool() = delete;
  using Date = std::chrono::sys_seconds;

  // The standard user defaults, directly.
  static std::optional<nlohmann::json> readUserdefaultsByKey(const std::string& key);
  static void writeUserdefaultsByKey(const std::string& key, const nlohmann::json& value);
  static std::int64_t readUserdefaultsIntegerByKey(const std::string& key);  // 0 when absent
  static void writeUserdefaultsIntegerByKey(const std::string& key, std::int64_t value);
  static void removeUserdefaultsByKey(const std::string& key);

  // A dictionary file by name in Documents: an empty dictionary when missing or unreadable.
  static nlohmann::json readPlistFile(const std::string& name);
  // Written whole and atomically; false when it could not be.
  static bool writePlistFile(const std::string& name, const nlohmann::json& dictionary);
  static void removePlistFile(const std::string& name);

  static std::string getNowDateStr();
  // Now in seconds since 1970, "%f".
  static std::string getTimeIntervalStr();
  static std::string stringFromDate(Date date);
  static std::optional<Date> dateFromString(const std::string& text);
  // Dates as a model or a row holds them: a value that is no text, or a text that does not parse,
  // is no date.
  // "future" when now (to the second) is after the date, "past" when before, "same" when equal;
  // "" for no date.
  static std::string compareWithAnotherDay(const nlohmann::json& dateText);
  // Whether now lies strictly between the two dates (both must be dates).
  static bool isValidWithStartTime(const nlohmann::json& startTime, const nlohmann::json& expireTime);
  // Whole days (of 24 hours) from the date to now; 0 for no date.
  static std::int64_t differenceWithAnotherDay(const nlohmann::json& dateText);

  // "Library/OLPLaunchMessageCache" for "LaunchAD", "Library/OLPCardMessageCache" for any other.
  static std::filesystem::path cacheImagePathWithType(const std::string& type);
  // Deletes the whole directory of the type; nothing for no type.
  static void removeCacheImageWithType(const std::optional<std::string>& type);
  // Deletes the type's file named md5String of the URL.
  static void removeCacheImageWithURL(const std::string& url, const std::string& type);
  // 32 lower-case hex digits; nothing for the empty text.
  static std::optional<std::string> md5String(const std::string& text);

  // Sends the counters of every "OLPStatisticsTable" row that has counts and no upload in flight;
  // "ok" deletes the row, anything else gives it back for the next pass.
  static void postCacheStatistics();
  // The statistics parameters of the message's row, claiming it for an upload (flag 1); nothing
  // when there is no row, an upload of it is in flight or it counts nothing.
  static std::optional<nlohmann::json> dealWithCacheStatisticsWithMsgid(std::string_view msgId);
  // The end of one message's counters upload of `sent` (nothing when no row was claimed): a reply
  // whose "success" is "ok" takes the counts sent off its row, deleting a row left with none;
  // anything else gives the row back for the next pass, with an error line for a reply (a request
  // without one has logged why).
  static void settleStatisticsUpload(std::string_view msgId, const std::optional<nlohmann::json>& sent,
                                     const std::optional<nlohmann::json>& reply,
                                     const std::optional<foundation::Error>& error);
};

}  // namespace notivo
