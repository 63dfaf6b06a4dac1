/*
 * Decides from values in the user defaults whether a message request may go, and keeps its counts
 * there. recordIntervals fills one slot per pmode, mayRequest copies the slot of its pmode into
 * the interval in force and compares that with the time recordReplyTime stored. New intervals
 * therefore take effect at the next mayRequest with the matching pmode. Every interval, arriving
 * or stored, passes through intervalSeconds. The counters and the card labels are independent of
 * this path.
 */
#include "Notivo/InApp/MessageRequestLimits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Notivo/InApp/InAppLog.h"
#include "Notivo/internal/PushLog.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPBaseModel.h"
#include "Notivo/OLPTools.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"

namespace notivo {
namespace {

constexpr std::size_t kMaxCardLabels = 10;
constexpr const char* kAppVersionKey = "kOLPADUserDefaultKeyForAppVersion";
constexpr const char* kCardLabelsKey = "kOLPADUserDefaultKeyForCardADinitLimit";
// Three keys that differ by a letter: this one holds the interval in force, the next the service's
// "sduration" for pmode "0", the last its "pduration" for pmode "1".
constexpr const char* kPostDurationKey = "kOLPADUserDefaultKeyForPostDuration";
constexpr const char* kPostsDurationKey = "kOLPADUserDefaultKeyForPostsDuration";
constexpr const char* kPostpDurationKey = "kOLPADUserDefaultKeyForPostpDuration";
// The longest interval the service may set; a longer one would silence the requests for good.
constexpr double kLongestInterval = 7 * 24 * 3600;

struct CounterKeys {
  const char* total;
  const char* today;
  const char* totalFail;
  const char* todayFail;
  const char* day;  // the GMT+0800 day the today counters belong to
};

CounterKeys counterKeys(MessageRequestKind kind) {
  if (kind == MessageRequestKind::launch) {
    return {"kOLPADUserDefaultKeyForLaunchTotalPostsNum", "kOLPADUserDefaultKeyForLaunchTodayPostsNum",
            "kOLPADUserDefaultKeyForLaunchTotalPostsfailNum", "kOLPADUserDefaultKeyForLaunchTodayPostsfailNum",
            "kOLPADUserDefaultKeyForLaunchPostsDay"};
  }
  return {"kOLPADUserDefaultKeyForCardTotalPostsNum", "kOLPADUserDefaultKeyForCardTodayPostsNum",
          "kOLPADUserDefaultKeyForCardTotalPostsfailNum", "kOLPADUserDefaultKeyForCardTodayPostsfailNum",
          "kOLPADUserDefaultKeyForCardPostsDay"};
}

std::string today() { return OLPADTool::getNowDateStr().substr(0, 10); }

// A day never stored counts as not today, so the very first count also goes through the reset in
// count().
bool countersAreToday(const CounterKeys& keys) {
  const std::optional<nlohmann::json> day = OLPADTool::readUserdefaultsByKey(keys.day);
  return day && *day == today();
}

// A stored value read as a number: a text by its leading number.
double storedNumber(const std::string& key) {
  // A missing value, another type or a text without a leading number all read as 0.
  const std::optional<nlohmann::json> value = OLPADTool::readUserdefaultsByKey(key);
  if (!value) return 0;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) return std::strtod(value->get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

// An interval in seconds as the service sends it or an earlier version stored it: a number, or a
// text by its leading number. Nothing, after a line naming `source`, for a value that is no
// finite number from 0 to a week.
std::optional<double> intervalSeconds(const nlohmann::json& value, std::string_view source) {
  std::optional<double> seconds;
  if (value.is_number()) {
    seconds = value.get<double>();
  } else if (value.is_string()) {
    const char* text = value.get_ref<const std::string&>().c_str();
    char* end = nullptr;
    const double leading = std::strtod(text, &end);
    // When strtod reads nothing it leaves end at the start, which tells "soon" from a real "0". A
    // text such as "30 s" gives 30.
    if (end != text) seconds = leading;
  }
  // strtod also accepts "nan" and "inf" and turns overlong digits into infinity, so the range is
  // checked after parsing, for texts and numbers alike. Both bounds are included: 604800 is kept,
  // 604801 refused. Booleans, objects and arrays arrive here without a number.
  if (seconds && std::isfinite(*seconds) && *seconds >= 0 && *seconds <= kLongestInterval) return seconds;
  internal::logPushLine(olcommon::kLogFlagWarning, MessageRequestLimits::kRefusedIntervalLine, std::string(source),
                        internal::shortJSON(value), std::to_string(static_cast<std::int64_t>(kLongestInterval)));
  return std::nullopt;
}

// The interval stored under the key, kept as a number from its first reading on; a value that is
// no interval is removed.
std::optional<double> storedInterval(const char* key) {
  const std::optional<nlohmann::json> value = OLPADTool::readUserdefaultsByKey(key);
  // A missing interval is normal and returns before intervalSeconds, which would log a refusal.
  if (!value) return std::nullopt;
  const std::optional<double> seconds = intervalSeconds(*value, key);
  if (!seconds) {
    OLPADTool::removeUserdefaultsByKey(key);
  } else if (!value->is_number()) {
    // A text "600" is replaced by the number 600, so later readings find a number and write
    // nothing.
    OLPADTool::writeUserdefaultsByKey(key, *seconds);
  }
  return seconds;
}

// No value clears the key, so that an older interval does not stay in force.
void storeInterval(const char* key, std::optional<double> seconds) {
  if (seconds) {
    OLPADTool::writeUserdefaultsByKey(key, *seconds);
  } else {
    OLPADTool::removeUserdefaultsByKey(key);
  }
}

void count(MessageRequestKind kind, bool success) {
  const CounterKeys keys = counterKeys(kind);
  // Both daily counters restart together, whichever is counted, because they share one stored day.
  // With 3 successes and 1 failure from yesterday, a first success today leaves 1 and 0, while the
  // totals run on.
  if (!countersAreToday(keys)) {
    OLPADTool::writeUserdefaultsIntegerByKey(keys.today, 0);
    OLPADTool::writeUserdefaultsIntegerByKey(keys.todayFail, 0);
    OLPADTool::writeUserdefaultsByKey(keys.day, today());
  }
  const char* total = success ? keys.total : keys.totalFail;
  const char* daily = success ? keys.today : keys.todayFail;
  OLPADTool::writeUserdefaultsIntegerByKey(total, OLPADTool::readUserdefaultsIntegerByKey(total) + 1);
  OLPADTool::writeUserdefaultsIntegerByKey(daily, OLPADTool::readUserdefaultsIntegerByKey(daily) + 1);
}

}  // namespace

std::string MessageRequestLimits::counterText(MessageRequestKind kind) {
  const CounterKeys keys = counterKeys(kind);
  const bool current = countersAreToday(keys);
  // Reading writes nothing: counters of an earlier day show as 0 here and stay stored until the
  // next count resets them.
  auto todays = [&](const char* key) { return current ? OLPADTool::readUserdefaultsIntegerByKey(key) : 0; };
  // Four 64-bit numbers of at most 20 characters, three dots and the end mark need 84 bytes, so
  // the text always fits.
  char text[128];
  std::snprintf(text, sizeof text, "%lld.%lld.%lld.%lld",
                static_cast<long long>(OLPADTool::readUserdefaultsIntegerByKey(keys.total)),
                static_cast<long long>(todays(keys.today)),
                static_cast<long long>(OLPADTool::readUserdefaultsIntegerByKey(keys.totalFail)),
                static_cast<long long>(todays(keys.todayFail)));
  return text;
}

void MessageRequestLimits::countSuccess(MessageRequestKind kind) { count(kind, true); }

void MessageRequestLimits::countFailure(MessageRequestKind kind) { count(kind, false); }

// Each card label has its own last reply time, while the launch request ignores the label. The
// intervals are shared by both kinds.
std::string MessageRequestLimits::lastReplyKey(MessageRequestKind kind, const std::string& label) {
  return kind == MessageRequestKind::launch ? "kOLPADUserDefaultKeyForLaunchADPostLimited" : label + "PostLimited";
}

bool MessageRequestLimits::mayRequest(const std::string& pmode, const std::string& lastReplyKey) {
  // An empty or refused slot clears the interval in force, and the request passes the wait.
  // Another pmode skips both lines and uses whatever interval was put in force before.
  if (pmode == "0") storeInterval(kPostDurationKey, storedInterval(kPostsDurationKey));
  if (pmode == "1") storeInterval(kPostDurationKey, storedInterval(kPostpDurationKey));
  if (!OLPADTool::readUserdefaultsByKey(lastReplyKey)) OLPADTool::writeUserdefaultsByKey(lastReplyKey, kOLPNeverDateText);
  // With 600 in force and a reply at second 1000, a request at 1599 is held back and one at 1600
  // may go. The copying above must come first, since this reads its result.
  return OLPTools::getTimeIntervalS() - storedNumber(lastReplyKey) >= storedInterval(kPostDurationKey).value_or(0);
}

void MessageRequestLimits::recordReplyTime(const std::string& lastReplyKey) {
  OLPADTool::writeUserdefaultsByKey(lastReplyKey, OLPTools::getTimeIntervalS());
}

void MessageRequestLimits::recordIntervals(const nlohmann::json& reply) {
  const nlohmann::json data = OLPBaseModel::entry(reply, "data");
  auto keep = [&](const char* name, const char* key) {
    const nlohmann::json value = OLPBaseModel::entry(data, name);
    // Null is sorted out first, so that an absent interval clears its key without a refusal line.
    // A refused value clears it too, after the line.
    storeInterval(key, value.is_null() ? std::nullopt : intervalSeconds(value, name));
  };
  keep("sduration", kPostsDurationKey);
  keep("pduration", kPostpDurationKey);
}

bool MessageRequestLimits::admitLabel(const std::string& label) {
  const std::string version = olcommon::OLUtils::appBundleVersionString();
  const std::optional<nlohmann::json> stored = OLPADTool::readUserdefaultsByKey(kAppVersionKey);
  if (!stored) {
    OLPADTool::writeUserdefaultsByKey(kAppVersionKey, version);
  } else if (*stored != version) {
    OLPADTool::removeUserdefaultsByKey(kAppVersionKey);
  }
  const std::optional<nlohmann::json> known = OLPADTool::readUserdefaultsByKey(kCardLabelsKey);
  // Anything stored that is no array is treated as an empty list and overwritten when a label is
  // added.
  nlohmann::json labels = known && known->is_array() ? *known : nlohmann::json::array();
  // Known labels are looked up before the limit is applied, so they are still admitted when the
  // list is full. With 10 stored, an eleventh label gets false and is not written.
  for (const nlohmann::json& each : labels) {
    if (each == label) return true;
  }
  if (labels.size() >= kMaxCardLabels) return false;
  labels.push_back(label);
  OLPADTool::writeUserdefaultsByKey(kCardLabelsKey, labels);
  return true;
}

}  // namespace notivo
