// Dispatcher types 1 and 2: envelopes from the components' report data.

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"

namespace olcommon::internal {
namespace {

// Null, an array and an empty object all mean that a component has nothing to report.
bool hasEntries(const nlohmann::json& answer) { return answer.is_object() && !answer.empty(); }

// The result points into `answer` and is valid only as long as it is. For a missing key it points
// to a static null, which outlives the call.
const nlohmann::json& entry(const nlohmann::json& answer, const char* key) {
  static const nlohmann::json kNone;
  auto found = answer.find(key);
  return found == answer.end() ? kNone : *found;
}

// Copies the entries of `part` into `merged`, later ones replacing earlier ones.
void mergeInto(nlohmann::json& merged, const nlohmann::json& part) {
  // A missing part arrives as null and changes nothing. Only top-level keys are merged: if two
  // parts share a key, the later value replaces the earlier one whole.
  if (part.is_object()) merged.update(part);
}

}  // namespace

bool isActivated() { return OLConfigureCache::textWithKey(kZeroKey) == kActivatedValue; }

// The component is asked only once the builder is ready. It then gets the build result through
// removeCacheData.
void buildComponentEnvelope(EnvelopeBuilding& builder, const std::shared_ptr<OLWorkComponent>& component) {
  if (!builder.isReadyBuild()) return;
  const nlohmann::json answer = component->setupReportData(builder.maxDataSpace());
  if (!hasEntries(answer)) return;
  const nlohmann::json result = builder.buildEnvelopeWithExtHeader(entry(answer, "header"), entry(answer, "content"));
  component->removeCacheData(result);
}

// Gathers the answers of several components into one envelope. The space is shared in list order:
// from 1000 bytes, an answer of 300 JSON bytes leaves 700 for the next component.
void buildIdleEnvelope(EnvelopeBuilding& builder, const OLDispatchEvent& event,
                       const std::vector<std::shared_ptr<OLWorkComponent>>& components) {
  if (!builder.isReadyBuild()) {
    logLiteral(kLogComponentCommon, kLogFlagDebug, "E_OL_C_NET_IDLE and no ready status.");
    return;
  }
  std::vector<std::shared_ptr<OLWorkComponent>> contributors;
  nlohmann::json header = nlohmann::json::object();
  nlohmann::json content = nlohmann::json::object();
  std::int64_t budget = builder.maxDataSpace();
  for (const std::shared_ptr<OLWorkComponent>& component : components) {
    if (component->shoudleSetupReportDataWithContext(event.object) == false) continue;
    const nlohmann::json answer = component->setupReportData(budget);
    if (!hasEntries(answer)) continue;
    contributors.push_back(component);
    mergeInto(header, entry(answer, "header"));
    mergeInto(content, entry(answer, "content"));
    budget -= static_cast<std::int64_t>(OLUtils::JSONFragment(answer).value_or("").size());
  }
  // Without activation or content the function stops before removeCacheData, so no contributor is
  // told to drop what it reported.
  if (content.empty() || !isActivated()) {
    logLiteral(kLogComponentCommon, kLogFlagDebug, "E_OL_C_NET_IDLE and no data to send.");
    return;
  }
  const nlohmann::json result = builder.buildEnvelopeWithExtHeader(header, content);
  // Contributors all receive the same result, since their data went into one envelope.
  for (const std::shared_ptr<OLWorkComponent>& component : contributors) component->removeCacheData(result);
}

}  // namespace olcommon::internal
