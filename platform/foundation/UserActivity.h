#pragma once

#include <optional>
#include <string>
#include <utility>

namespace foundation {

// The activity type of a web page handed to the application (a universal link).
inline constexpr const char* kUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

// What the system hands the application when it continues an activity, such as a universal link
// opened elsewhere: the activity's type and, for a web page, its URL.
struct UserActivity {
  explicit UserActivity(std::string type, std::optional<std::string> webpage = std::nullopt)
      : activityType(std::move(type)), webpageURL(std::move(webpage)) {}

  std::string activityType;
  std::optional<std::string> webpageURL;  // nothing when the activity is no web page
};

}  // namespace foundation
