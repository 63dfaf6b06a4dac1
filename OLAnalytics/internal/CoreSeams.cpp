/*
 * Gives analytics its view of the core's envelope builder and imprint, and reads numbers from
 * imprint texts, with 0 for text that holds none.
 */
#include "OLAnalytics/internal/CoreSeams.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"

namespace olanalytics::internal {

std::shared_ptr<olcommon::EnvelopeBuilding> envelopeBuilder() {
  return olcommon::LibraryContext::current().envelopeBuilder();
}

int defconLevel() {
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  return builder ? builder->defcon() : 0;
}

bool integratedTestOn() {
  std::optional<std::string> mode = olcommon::imprintProperty("integrated_test");
  return mode && integerValue(*mode) == 1;
}

// Leading digits count: "6x" gives 6 and "six" gives 0. The copy supplies the terminating null
// that a string_view may lack.
std::int64_t integerValue(std::string_view text) { return std::strtoll(std::string(text).c_str(), nullptr, 10); }

double doubleValue(std::string_view text) {
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  // Infinity from "1e400" and a NaN both become 0, so range checks see a finite number.
  return std::isfinite(value) ? value : 0;
}

}  // namespace olanalytics::internal
