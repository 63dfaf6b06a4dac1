/*
 * Rebuilds one report id's state from a stored row and judges whether it can be used. Parsing
 * tolerates gaps by keeping the current values, so isValid() has to be asked afterwards.
 */
#include "OLCommon/OLRemoteConfig/ABReport/OLRemoteConfigABReportStrategyItem.h"

#include <cmath>
#include <optional>

#include "OLCommon/OLRemoteConfig/OLRemoteConfigUtility.h"

namespace olcommon {
namespace {

// Integers and floats both qualify; a number stored as text, such as "60", does not.
std::optional<double> numberIn(const nlohmann::json& row, const char* name) {
  auto found = row.find(name);
  if (found == row.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

}  // namespace

void OLRemoteConfigABReportStrategyItem::parseDic(const nlohmann::json& row) {
  if (!row.is_object()) return;
  clientTs = numberIn(row, "getConfigTime").value_or(clientTs);
  identifier = numberIn(row, "identifier").value_or(identifier);
  lastFailTime = numberIn(row, "lastFailTime").value_or(lastFailTime);
  lastFailTimeCount = numberIn(row, "lastFailTimeCount").value_or(lastFailTimeCount);
  lastSuccessTime = numberIn(row, "lastSuccessTime").value_or(lastSuccessTime);
  if (std::optional<double> count = numberIn(row, "lastSuccessTimeCount")) {
    // A negative, NaN or infinite count has no unsigned counterpart and becomes 0; 2.9 becomes 2.
    lastSuccessTimeCount = *count > 0 && std::isfinite(*count) ? static_cast<std::uint64_t>(*count) : 0;
  }
  reportInterval = numberIn(row, "reportInterval").value_or(reportInterval);
  auto id = row.find("reportId");
  if (id != row.end() && id->is_string()) reportId = id->get<std::string>();
  auto stored = row.find("model");
  if (stored != row.end() && stored->is_string()) {
    // The model is stored as JSON text. Text that does not parse leaves null here, which isValid()
    // then rejects.
    model = OLRemoteConfigUtility::JSONValue(stored->get_ref<const std::string&>()).value_or(nlohmann::json());
  }
}

bool OLRemoteConfigABReportStrategyItem::isValid() const {
  return !reportId.empty() && lastSuccessTime >= 0 && reportInterval > 0 && model.is_object();
}

}  // namespace olcommon
