#include "OLAnalytics/Metrova.h"

#include <string>
#include <string_view>

#include "OLAnalytics/internal/AnalyticsLog.h"

namespace olanalytics {
namespace {

using internal::LogLevel;
using internal::logKeyed;

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool validPageName(const std::string& pageName) {
  if (!isBlank(pageName)) return true;
  logKeyed(LogLevel::error, "analytics_init_error52");
  return false;
}

bool validEventId(const std::string& eventId) {
  if (isBlank(eventId)) {
    logKeyed(LogLevel::warning, "analytics_init_error71", std::to_string(kMaxEventIdBytes));
    return false;
  }
  if (eventId == kDeepLinkEventId) {
    logKeyed(LogLevel::error, "analytics_init_error17", kDeepLinkEventId);
    return false;
  }
  if (eventId.size() > kMaxEventIdBytes) {
    logKeyed(LogLevel::error, "analytics_init_error40", std::to_string(kMaxEventIdBytes));
    return false;
  }
  return true;
}

bool validLabel(const std::string& label) {
  if (label.size() <= kMaxLabelBytes) return true;
  logKeyed(LogLevel::error, "analytics_init_error72", std::to_string(kMaxLabelBytes));
  return false;
}

}  // namespace

// Accepted reports go nowhere yet: storing and uploading them is the analytics engine's work.

void Metrova::beginLogPageView(const std::string& pageName) { validPageName(pageName); }

void Metrova::endLogPageView(const std::string& pageName) { validPageName(pageName); }

void Metrova::event(const std::string& eventId) { validEventId(eventId); }

void Metrova::event(const std::string& eventId, const std::string& label) {
  if (validLabel(label)) validEventId(eventId);
}

}  // namespace olanalytics
