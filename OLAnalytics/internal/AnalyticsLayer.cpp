/*
 * Defines the layer's constructor, destructor and accessor here, where OLUaDB.h is included,
 * because deleting the store needs its complete type.
 */
#include "OLAnalytics/internal/AnalyticsLayer.h"

#include "OLAnalytics/Core/OLUaDB.h"
#include "OLCommon/LibraryContext.h"

namespace olanalytics::internal {

AnalyticsLayer::AnalyticsLayer() = default;
AnalyticsLayer::~AnalyticsLayer() = default;

AnalyticsLayer& analyticsLayer() { return olcommon::LibraryContext::current().slot<AnalyticsLayer>(); }

}  // namespace olanalytics::internal
