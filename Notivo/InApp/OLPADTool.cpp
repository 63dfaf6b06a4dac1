/*
 * Serves the in-app message code with stored settings, date texts, cache paths and the upload of
 * message counters. Paths and the time come from the device of the current library context. An
 * upload runs claim, post, settle: postCacheStatistics claims a row through
 * dealWithCacheStatisticsWithMsgid, posts the parameters it gets, and settleStatisticsUpload takes
 * the sent counts off the row or releases it. Whoever claims a row must settle it with those same
 * parameters, because later passes skip a row that is still claimed.
 */
#include "Notivo/InApp/OLPADTool.h"

#include "Notivo/InApp/OLPBaseModel.h"

#include <cstdio>
#include <map>

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/InApp/OLPDBManager.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "Notivo/OLPNetworkLogic.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLUtils.h"
#include "platform/device/Device.h"
#include "platform/foundation/DictionaryFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"

namespace notivo {
namespace {

// In-app dates are written at this fixed offset, whatever the device's zone.
constexpr std::chrono::seconds kInAppZoneOffset = std::chrono::hours(8);

// Looked up on each call rather than kept, so a change of the current context takes effect with
// the next call.
device::Device& toolDevice() { return olcommon::LibraryContext::current().device(); }

// Drops the fraction, because date texts hold whole seconds; otherwise a date written and read
// back within the same second would hardly ever compare as "same".
OLPADTool::Date nowToTheSecond() {
  return std::chrono::floor<std::chrono::seconds>(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(toolDevice().clock().now()));
}

std::string digestHex(const std::array<std::uint8_t, 16>& digest, const char* format) {
  std::string text;
  // Two digits and the terminating zero, so the format must print exactly two characters for a
  // byte, as "%02x" does.
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, format, byte);
    text += pair;
  }
  return text;
}

// get<std::string>() throws on a value that is no text, so a number or null from a model is turned
// into no date first.
std::optional<OLPADTool::Date> dateOf(const nlohmann::json& value) {
  return value.is_string() ? OLPADTool::dateFromString(value.get<std::string>()) : std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> OLPADTool::readUserdefaultsByKey(const std::string& key) {
  return foundation::UserDefaults::standard()->objectForKey(key);
}

void OLPADTool::writeUserdefaultsByKey(const std::string& key, const nlohmann::json& value) {
  foundation::UserDefaults::standard()->setObject(value, key);
}

std::int64_t OLPADTool::readUserdefaultsIntegerByKey(const std::string& key) {
  return foundation::UserDefaults::standard()->integerForKey(key);
}

void OLPADTool::writeUserdefaultsIntegerByKey(const std::string& key, std::int64_t value) {
  foundation::UserDefaults::standard()->setInteger(value, key);
}

void OLPADTool::removeUserdefaultsByKey(const std::string& key) {
  foundation::UserDefaults::standard()->removeObjectForKey(key);
}

nlohmann::json OLPADTool::readPlistFile(const std::string& name) {
  nlohmann::json dictionary = foundation::readDictionaryFile(toolDevice().documentsPath() / name, "property list");
  // A file holding something other than a dictionary reads as an empty one, so callers can look up
  // keys at once.
  return dictionary.is_object() ? dictionary : nlohmann::json::object();
}

bool OLPADTool::writePlistFile(const std::string& name, const nlohmann::json& dictionary) {
  const std::filesystem::path directory = toolDevice().documentsPath();
  // The directory comes first, since the file cannot be written without it; when it cannot be
  // made, the write is not tried.
  return foundation::createDirectory(directory) && foundation::writeDictionaryFile(directory / name, dictionary);
}

void OLPADTool::removePlistFile(const std::string& name) { internal::removeCachedItem(toolDevice().documentsPath() / name); }

std::string OLPADTool::getNowDateStr() { return stringFromDate(nowToTheSecond()); }

std::string OLPADTool::getTimeIntervalStr() {
  char text[64];
  std::snprintf(text, sizeof text, "%f", toolDevice().clock().secondsSince1970());
  return text;
}

std::string OLPADTool::stringFromDate(Date date) {
  // The calendar types know no zone, so the moment itself is shifted before it is split: 00:00:00
  // UTC becomes 08:00:00, and 17:00:00 UTC becomes 01:00:00 of the next day.
  const Date local = date + kInAppZoneOffset;
  // floor, not a truncating cast, keeps the time of day from going negative for moments before
  // 1970.
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day ymd(day);
  const std::chrono::hh_mm_ss time(local - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<OLPADTool::Date> OLPADTool::dateFromString(const std::string& text) {
  // Exactly "dddd-dd-dd dd:dd:dd".
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  // Checking the length first keeps text[i] in range. The shape check must come before the numbers
  // are read, because std::stoi throws on letters and would accept a sign or leading blanks.
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); };
  const std::chrono::year_month_day ymd{std::chrono::year(number(0, 4)), std::chrono::month(number(5, 2)),
                                        std::chrono::day(number(8, 2))};
  const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
  // ok() knows the month lengths and leap years, so "2026-02-30" is refused although its shape
  // fits. Hour 24 and second 60 are refused as well.
  if (!ymd.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  const Date local = std::chrono::sys_days(ymd) + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
                     std::chrono::seconds(seconds);
  // Undoes the shift of stringFromDate: "2026-01-01 08:00:00" becomes midnight UTC of that day.
  return local - kInAppZoneOffset;
}

// The word says where now lies as seen from the date, not the other way round: a date one second
// ago gives "future".
std::string OLPADTool::compareWithAnotherDay(const nlohmann::json& dateText) {
  const std::optional<Date> date = dateOf(dateText);
  if (!date) return "";
  const Date current = nowToTheSecond();
  if (current > *date) return "future";
  if (current < *date) return "past";
  return "same";
}

// Both edges are outside, since a date equal to now gives "same". An unreadable date gives "" and
// fails its half, so a message without two readable dates is not valid.
bool OLPADTool::isValidWithStartTime(const nlohmann::json& startTime, const nlohmann::json& expireTime) {
  return compareWithAnotherDay(startTime) == "future" && compareWithAnotherDay(expireTime) == "past";
}

std::int64_t OLPADTool::differenceWithAnotherDay(const nlohmann::json& dateText) {
  const std::optional<Date> date = dateOf(dateText);
  if (!date) return 0;
  // The cast truncates towards zero: 86399 seconds ago is 0 days and 86400 is 1. A date ahead of
  // now counts negative once it is a full day away, so 0 can mean today, less than a day ahead or
  // no date.
  return std::chrono::duration_cast<std::chrono::days>(nowToTheSecond() - *date).count();
}

std::filesystem::path OLPADTool::cacheImagePathWithType(const std::string& type) {
  return toolDevice().libraryPath() / (type == kOLPCacheTypeLaunch ? "OLPLaunchMessageCache" : "OLPCardMessageCache");
}

void OLPADTool::removeCacheImageWithType(const std::optional<std::string>& type) {
  if (type) internal::removeCachedItem(cacheImagePathWithType(*type));
}

void OLPADTool::removeCacheImageWithURL(const std::string& url, const std::string& type) {
  const std::optional<std::string> name = md5String(url);
  // An empty URL has no name and deletes nothing; joining an empty name would point at the cache
  // directory itself.
  if (name) internal::removeCachedItem(cacheImagePathWithType(type) / *name);
}

std::optional<std::string> OLPADTool::md5String(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return digestHex(olcommon::OLUtils::md5BytesWithString(text), "%02x");
}

// The counters of a statistics row (columns 2 to 8, in this order) and their parameter keys.
struct CounterKey {
  // Names the counter when an answered upload is settled; the row is read by position instead.
  OLPStatisticsColumn column;
  const char* key;
  bool asNumber;  // duration and custom taps go as numbers, the others as the column's text
};
// Both halves of an upload use this table. Building the parameters walks it in step with the row
// from column 2, so the order matters; settling goes by column and key. Two leading columns and
// these seven make the nine that a row must have.
constexpr CounterKey kCounterKeys[] = {
    {OLPStatisticsColumn::num_display, kOLPStatisticsDisplayTimesKey, false},
    {OLPStatisticsColumn::num_open_full, kOLPStatisticsFullClickTimesKey, false},
    {OLPStatisticsColumn::num_open_top, kOLPStatisticsTopClickTimesKey, false},
    {OLPStatisticsColumn::num_open_bottom, kOLPStatisticsBottomClickTimesKey, false},
    {OLPStatisticsColumn::num_close, kOLPStatisticsSkipClickTimesKey, false},
    {OLPStatisticsColumn::num_duration, kOLPStatisticsDisPlayDurationKey, true},
    {OLPStatisticsColumn::num_custom, kOLPStatisticsCustomClickTimesKey, true},
};

// A counter as the service takes it: 0 when not above 0, else the column's value.
nlohmann::json counterValue(const std::string& column, bool asNumber) {
  // The column is text, so it is converted to test its sign: "-1" and an unreadable text give 0. A
  // "2" stays the text "2", or becomes the number 2 with asNumber.
  const std::int64_t count = OLPBaseModel::integerValue(column);
  if (count <= 0) return 0;
  if (asNumber) return count;
  return column;
}

std::optional<nlohmann::json> OLPADTool::dealWithCacheStatisticsWithMsgid(std::string_view msgId) {
  const std::optional<OLPRow> row = OLPDBManager::shareDataBaseHandle().claimStatisticsRow(msgId);
  if (!row || row->size() < 9) return std::nullopt;
  const OLPRow& columns = *row;
  nlohmann::json params{{kOLPStatisticsMsgIDKey, columns[0]}, {kOLPStatisticsMsgTypeKey, columns[1]}};
  size_t index = 2;
  for (const CounterKey& counter : kCounterKeys) params[counter.key] = counterValue(columns[index++], counter.asNumber);
  return params;
}

void OLPADTool::postCacheStatistics() {
  // The rows read here only supply message ids. The counts sent come from the row the claim
  // returns, so a change in between is not lost.
  for (const OLPRow& row : OLPDBManager::shareDataBaseHandle().selectAllWithTableName(kOLPStatisticsTable)) {
    if (row.empty()) continue;
    const std::string msgId = row[0];
    std::optional<nlohmann::json> params = dealWithCacheStatisticsWithMsgid(msgId);
    if (!params) continue;
    // The handler keeps its own msgId and params, since the row is gone when the answer comes and
    // the settlement needs the counts that were sent.
    OLPNetworkLogic::postStatisticsWithParams(params, [msgId, params](std::optional<nlohmann::json> reply,
                                                                      std::optional<foundation::Error> error) {
      settleStatisticsUpload(msgId, params, reply, error);
    });
  }
}

void OLPADTool::settleStatisticsUpload(std::string_view msgId, const std::optional<nlohmann::json>& sent,
                                       const std::optional<nlohmann::json>& reply,
                                       const std::optional<foundation::Error>& error) {
  if (!sent) return;  // nothing was claimed
  // value() throws on anything but an object, hence the test before it. A reply without "success"
  // compares null with "ok" and counts as refused.
  if (reply && reply->is_object() && reply->value("success", nlohmann::json()) == "ok") {
    std::map<OLPStatisticsColumn, std::int64_t> counts;
    for (const CounterKey& counter : kCounterKeys) {
      // Read back from what was sent, not from the row, which may have grown since: with one
      // display sent and another counted meanwhile, 1 is taken off and 1 stays. Counters sent as
      // text and as numbers both become integers here.
      counts[counter.column] = OLPBaseModel::integerValue(sent->value(counter.key, nlohmann::json(0)));
    }
    return OLPMessageStore::settleStatistics(msgId, counts);
  }
  OLPMessageStore::releaseStatistics(msgId);
  // A request without a reply has said why already.
  if (reply) {
    internal::logPush(olcommon::kLogFlagError, "push_innermessage_error1", internal::shortJSON(*reply),
                      error ? internal::failureText(*error) : std::string("(null)"));
  }
}

}  // namespace notivo
