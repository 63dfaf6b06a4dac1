#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigStore/OLRemoteConfigDB/OLRemoteConfigDBValue.h"

namespace olcommon {

// Dates as text in a fixed pattern, always in GMT with English (en_US) conventions: what a
// database with a date format stores in place of seconds since 1970. Pattern letters: yyyy or yy
// (year), MM or M (month), dd or d (day), HH or H (hour, 0-23), mm or m, ss or s, SSS
// (milliseconds) and Z ("+0000"); text in single quotes ('' for a quote) and every other
// character stand for themselves. Any thread.
class OLRemoteConfigDateFormatter {
 public:
  explicit OLRemoteConfigDateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}

  const std::string& dateFormat() const { return pattern_; }
  std::string stringFromDate(const OLRemoteConfigDBDate& date) const;
  // Nothing for text that does not follow the pattern whole.
  std::optional<OLRemoteConfigDBDate> dateFromString(std::string_view text) const;

 private:
  std::string pattern_;
};

}  // namespace olcommon
