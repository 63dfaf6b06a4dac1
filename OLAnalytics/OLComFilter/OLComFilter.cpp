/*
 * Keeps a list's text and its matcher in step, so that name queries go to a matcher built from the
 * current text.
 */
#include "OLAnalytics/OLComFilter/OLComFilter.h"

namespace olanalytics {

bool OLComFilter::setFilterSource(const std::optional<std::string>& source) {
  if (!source) {
    filterSource_.reset();
    realWhiteListEventFilter_.reset();
    return false;
  }
  // Also requires a matcher, so a text held without one is built again.
  if (filterSource_ == source && realWhiteListEventFilter_) return false;
  filterSource_ = source;
  realWhiteListEventFilter_ = matcherFor(*source);
  return true;
}

bool OLComFilter::isFilterValue(std::string_view name) const {
  return realWhiteListEventFilter_ && realWhiteListEventFilter_->isFilterValue(name);
}

}  // namespace olanalytics
