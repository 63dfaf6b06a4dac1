/*
 * Converts dates to text and back by walking one pattern string, so writing and reading agree on
 * quotes, letter runs and literal text. Writing splits the instant into UTC calendar fields and
 * appends a piece for each part of the pattern. Reading moves a cursor through the text, gathers
 * the fields, and builds an instant only once the whole text has matched and the fields are in
 * range. The pattern is the sole state and neither direction changes it.
 */
#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDateFormatter.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace olcommon {
namespace {

using namespace std::chrono;

// The defaults stand in for whatever the pattern leaves out: "HH:mm" with "07:30" reads as
// 1970-01-01 07:30:00.000.
struct Fields {
  long long year = 1970;
  unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Walks the pattern: `field` for each run of one letter (the letter and its length), `literal`
// for the text between.
void walkPattern(std::string_view pattern, const std::function<bool(char, std::size_t)>& field,
                 const std::function<bool(std::string_view)>& literal) {
  // The loop header has no increment because each branch moves `at` past what it consumed. A
  // callback that returns false ends the walk at once.
  for (std::size_t at = 0; at < pattern.size();) {
    const char c = pattern[at];
    if (c == '\'') {
      std::string text;
      std::size_t end = at + 1;
      for (; end < pattern.size(); ++end) {
        if (pattern[end] != '\'') {
          text += pattern[end];
        } else if (end + 1 < pattern.size() && pattern[end + 1] == '\'') {
          text += '\'';
          ++end;
        } else {
          break;
        }
      }
      if (end == at + 1) text = "'";  // '' outside a quote
      if (!literal(text)) return;
      at = end + 1;
    } else if (std::string_view("yMdHmsSZ").find(c) != std::string_view::npos) {
      std::size_t end = at;
      while (end < pattern.size() && pattern[end] == c) ++end;
      if (!field(c, end - at)) return;
      at = end;
    } else {
      if (!literal(pattern.substr(at, 1))) return;
      ++at;
    }
  }
}

std::string padded(long long number, std::size_t width) {
  // The width is a minimum, so a longer number is not cut: 2024 with width 1 stays "2024", and 7
  // with width 2 becomes "07".
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", static_cast<int>(width), number);
  return text;
}

}  // namespace

std::string OLRemoteConfigDateFormatter::stringFromDate(const OLRemoteConfigDBDate& date) const {
  // floor rounds towards the past, which keeps the time of day non-negative before 1970: -1 ms
  // falls in day -1 with 86399999 ms left over, so it prints as 1969-12-31 23:59:59.999.
  const auto milliseconds = floor<std::chrono::milliseconds>(date.time_since_epoch());
  const auto days = floor<std::chrono::days>(milliseconds);
  const year_month_day ymd{sys_days(days)};
  const hh_mm_ss time{milliseconds - days};
  std::string text;
  walkPattern(
      pattern_,
      [&](char letter, std::size_t count) {
        switch (letter) {
          case 'y': text += count == 2 ? padded(static_cast<int>(ymd.year()) % 100, 2) : padded(static_cast<int>(ymd.year()), count); break;
          case 'M': text += padded(static_cast<unsigned>(ymd.month()), count); break;
          case 'd': text += padded(static_cast<unsigned>(ymd.day()), count); break;
          case 'H': text += padded(time.hours().count(), count); break;
          case 'm': text += padded(time.minutes().count(), count); break;
          case 's': text += padded(time.seconds().count(), count); break;
          // Keeps the leading digits of the three-digit form: 45 ms is "045", so SS writes "04"
          // and S writes "0".
          case 'S': text += padded(time.subseconds().count(), 3).substr(0, count); break;
          case 'Z': text += "+0000"; break;
        }
        return true;
      },
      [&](std::string_view literal) {
        text += literal;
        return true;
      });
  return text;
}

std::optional<OLRemoteConfigDBDate> OLRemoteConfigDateFormatter::dateFromString(std::string_view text) const {
  Fields fields;
  std::size_t at = 0;
  bool matched = true;
  // Takes at least `count` digits and at most the larger of `count` and `most`. With too few
  // digits it gives nothing and leaves the cursor where it was.
  const auto number = [&](std::size_t count, std::size_t most) -> std::optional<long long> {
    std::size_t end = at;
    while (end < text.size() && end - at < std::max(count, most) && text[end] >= '0' && text[end] <= '9') ++end;
    if (end - at < count) return std::nullopt;
    long long value = 0;
    for (std::size_t i = at; i < end; ++i) value = value * 10 + (text[i] - '0');
    at = end;
    return value;
  };
  walkPattern(
      pattern_,
      [&](char letter, std::size_t count) {
        if (letter == 'Z') {
          // `at` is at most text.size() here, since a part that fails to match stops the walk;
          // substr would throw beyond that.
          matched = text.substr(at, 5) == "+0000";
          at += 5;
          return matched;
        }
        // A single letter also accepts two digits, so d reads both "7" and "17", just as it writes
        // them.
        const std::size_t most = letter == 'y' ? (count == 2 ? 2 : 9) : (letter == 'S' ? count : std::max<std::size_t>(count, 2));
        std::optional<long long> value = number(count, most);
        if (!value) return matched = false;
        switch (letter) {
          // Two-digit years land in 2000 to 2099: "99" reads as 2099.
          case 'y': fields.year = count == 2 ? 2000 + *value : *value; break;
          case 'M': fields.month = static_cast<unsigned>(*value); break;
          case 'd': fields.day = static_cast<unsigned>(*value); break;
          case 'H': fields.hour = static_cast<unsigned>(*value); break;
          case 'm': fields.minute = static_cast<unsigned>(*value); break;
          case 's': fields.second = static_cast<unsigned>(*value); break;
          case 'S':
            fields.millisecond = static_cast<unsigned>(*value);
            // Scales a short fraction to milliseconds: "5" under S becomes 500, "04" under SS
            // becomes 40.
            for (std::size_t digits = count; digits < 3; ++digits) fields.millisecond *= 10;
            break;
        }
        return true;
      },
      [&](std::string_view literal) {
        matched = text.substr(at, literal.size()) == literal;
        at += literal.size();
        return matched;
      });
  // Text left over after the pattern is a mismatch too: "2024-01-05x" under yyyy-MM-dd stops at 10
  // of 11 characters.
  if (!matched || at != text.size()) return std::nullopt;
  const year_month_day ymd{year(static_cast<int>(fields.year)), month(fields.month), day(fields.day)};
  // ok() refuses days the month lacks, such as 30 February. Second 60 is accepted and rolls over
  // in the sum below, so 23:59:60 becomes midnight of the next day.
  if (!ymd.ok() || fields.hour > 23 || fields.minute > 59 || fields.second > 60 || fields.millisecond > 999) {
    return std::nullopt;
  }
  const auto moment = sys_days(ymd) + hours(fields.hour) + minutes(fields.minute) + seconds(fields.second) +
                      std::chrono::milliseconds(fields.millisecond);
  return OLRemoteConfigDBDate(duration_cast<OLRemoteConfigDBDate::duration>(moment.time_since_epoch()));
}

}  // namespace olcommon
