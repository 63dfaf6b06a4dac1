/*
 * Links the records' debug lines to the library log. writeRecordLog does not ask for the switch
 * itself, so callers test recordLogWanted first, which also spares them building the text.
 */
#include "OLAnalytics/Models/RecordLog.h"

#include "OLAnalytics/internal/AnalyticsLog.h"
#include "OLCommon/OLConfigureCache.h"

namespace olanalytics::internal {

bool recordLogWanted() { return olcommon::OLConfigureCache::sharedInstance().logEnabled(); }

void writeRecordLog(const char* key, const std::string& text) {
  logAnalytics(olcommon::kLogFlagDebug, olcommon::LogKey(key), text);
}

}  // namespace olanalytics::internal
