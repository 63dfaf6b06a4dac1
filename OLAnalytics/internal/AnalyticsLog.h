#pragma once

#include <string_view>

#include "OLCommon/OLLogBridge.h"
#include "platform/foundation/Error.h"

namespace olanalytics::internal {

// One keyed line of analytics through the library's log bridge; analytics lines carry the core's
// component number. Arguments are numbers or texts, caller input included: the bridge never hands
// them to printf.
//
//   internal::logAnalytics(olcommon::kLogFlagError, "analytics_init_error40", eventId, 128);
template <typename... Args>
void logAnalytics(unsigned flag, const olcommon::LogKey& key, const Args&... args) {
  olcommon::logKeyed(olcommon::kLogComponentCommon, flag, key, args...);
}

// The analytics store's file, as its log lines name it.
inline constexpr const char* kAnalyticsStoreName = "ua.db";

// Kinds of store work, each with the key its failure is logged under.
inline constexpr const char* kStoreDeleteFailed = "analytics_init_error11";
inline constexpr const char* kStoreQueryFailed = "analytics_init_error12";
inline constexpr const char* kStoreInsertFailed = "analytics_init_error13";
inline constexpr const char* kStoreUpdateFailed = "analytics_init_error14";

// Logs a failed store operation: its statement, SQLite's message and code
// ("analytics_init_error9"), then `key` with the table. Answers whether it succeeded.
template <typename T>
bool storeSucceeded(const foundation::Result<T>& result, const char* key, std::string_view table) {
  if (result) return true;
  const foundation::Error& error = result.error();
  logAnalytics(olcommon::kLogFlagError, "analytics_init_error9", error.localizedDescription, error.cause, error.code,
               kAnalyticsStoreName);
  logAnalytics(olcommon::kLogFlagError, olcommon::LogKey(key), table);
  return false;
}

}  // namespace olanalytics::internal
