/*
 * Moves clicks between two caches on their way into an envelope: new ones wait in the click cache,
 * and readCachedData() moves them to the taken cache while an envelope is built. legacyWorkEvent()
 * then settles the taken ones by the build's result: removed when it worked, put back in front of
 * the waiting ones when a later envelope may carry them, or dropped. The caches are read and
 * rewritten whole, in several steps, so these calls must not overlap.
 */
#include "Notivo/internal/LegacyPushReports.h"

#include "Notivo/OLPComponent.h"
#include "Notivo/internal/PushCaches.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace notivo::internal {
namespace {

constexpr std::int64_t kSmallestBudget = 2048;
constexpr std::int64_t kRecordBudget = 300;
constexpr const char* kDefaultKind = "default kind";

std::shared_ptr<olcommon::EnvelopeBuilding> envelopeBuilder() {
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = olcommon::LibraryContext::current().envelopeBuilder();
  return builder ? builder : olcommon::OLEnvelopeBuild::envelopeBuilding();
}

// The taken clicks wait again, before what arrived since.
void putTakenBack(const nlohmann::json& taken) {
  // Taken [a, b] and waiting [c] become [a, b, c], which keeps the order of arrival.
  nlohmann::json clicks = taken.is_array() ? taken : nlohmann::json::array();
  for (const nlohmann::json& click : cachedArray(kClickCacheKey)) clicks.push_back(click);
  store(clicks, kClickCacheKey);
}

}  // namespace

void legacyWorkEvent(std::int32_t type, const nlohmann::json& fact, olcommon::OLWorkComponent& component) {
  if (type == kEventOldClick && fact.is_object()) {
    const nlohmann::json record = fact.value("content", nlohmann::json());
    if (record.is_object() && record.contains("msg_id")) addLegacyClickRecord(record);
    if (fact.contains("header")) store(fact["header"], kClickHeaderKey);
  }
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = envelopeBuilder();
  // When the builder is not ready, a click added above stays in the cache for a later event.
  if (fact.is_null() || !builder->isReadyBuild()) return;
  const nlohmann::json data = component.setupReportData(builder->maxDataSpace());
  // Without content, an envelope with an empty push list is built instead; its failure costs no
  // click, hence UnbuiltReports::none.
  if (!data.is_object() || !data.contains("content")) {
    const int code = exceptionCode(builder->buildEnvelopeWithExtHeader(legacyHeader(), {{"push", nlohmann::json::array()}}));
    if (code != 0) logFailedBuild(kDefaultKind, code, UnbuiltReports::none);
    return;
  }
  const nlohmann::json result = builder->buildEnvelopeWithExtHeader(data.value("header", nlohmann::json::object()), data["content"]);
  const int code = exceptionCode(result);
  if (code == 0) return component.removeCacheData(result);
  // After these two codes the clicks go back to waiting and can enter a later envelope; after
  // other failures they are logged as dropped.
  if (code == olcommon::kEnvelopeNotWritten || code == olcommon::kEnvelopeTooLong) {
    restoreTakenClicks();
    return logFailedBuild(kDefaultKind, code, UnbuiltReports::wait);
  }
  if (code >= olcommon::kEnvelopeNoJSON && code <= olcommon::kEnvelopeJSONTooLong) component.removeCacheData(result);
  logFailedBuild(kDefaultKind, code, UnbuiltReports::dropped);
}

void restoreTakenClicks() {
  // The order matters: forgetting first would leave nothing to put back.
  putTakenBack(cachedArray(kClickTempCacheKey));
  forget(kClickTempCacheKey);
}

nlohmann::json legacySetupReportData(std::int64_t budget, const std::shared_ptr<olcommon::OLWorkComponent>& component) {
  // Checked before readCachedData(), so a refusal leaves the clicks waiting: 2047 is refused, 2048
  // goes on.
  if (budget < kSmallestBudget) {
    olcommon::OLWorkDispatch::sendEvent({}, olcommon::kEventComponentEnvelope, component);
    return nullptr;
  }
  nlohmann::json data = readCachedData();
  if (data.is_null()) return nullptr;
  // This measures the whole JSON text, header included, while the cut itself counts records at 300
  // bytes each.
  const std::int64_t length = static_cast<std::int64_t>(olcommon::OLUtils::JSONFragment(data).value_or("").size());
  return length > budget ? readCachedDataWithSize(budget, length) : data;
}

void legacyRemoveCacheData() {
  forget(kClickHeaderKey);
  forget(kClickTempCacheKey);
}

nlohmann::json readCachedData() {
  nlohmann::json taken = cachedArray(kClickCacheKey);
  // Overwrites the taken cache, so clicks of a failed build that are to be kept must be restored
  // before the next read.
  store(taken, kClickTempCacheKey);
  store(nlohmann::json::array(), kClickCacheKey);
  if (taken.empty()) return nullptr;
  // The first record stands for the batch: if it has no msg_id, the push list is empty, though the
  // answer is not null.
  if (!taken.front().is_object() || !taken.front().contains("msg_id")) taken = nlohmann::json::array();
  return {{"content", {{"push", std::move(taken)}}}, {"header", cachedDictionary(kClickHeaderKey)}};
}

nlohmann::json readCachedDataWithSize(std::int64_t budget, std::int64_t length) {
  const nlohmann::json taken = cachedArray(kClickTempCacheKey);
  // Example: with a budget of 2048 and ten taken clicks, 2048 / 300 gives 6, so clicks 0 to 5 are
  // sent and 6 to 9 go back to waiting.
  const std::size_t fits = static_cast<std::size_t>(std::max<std::int64_t>(budget / kRecordBudget, 0));
  nlohmann::json sent = nlohmann::json::array();
  nlohmann::json back = nlohmann::json::array();
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const bool sendable = budget >= kRecordBudget && taken.size() > fits && i < fits;
    (sendable ? sent : back).push_back(taken[i]);
  }
  // The taken cache is cut down to what is sent, so that removing it after a success does not
  // touch the rest, and restoring it after a failure puts these clicks in front of the rest again.
  store(sent, kClickTempCacheKey);
  putTakenBack(back);
  nlohmann::json header = cachedDictionary(kClickHeaderKey);
  // The length before the cut, set on a copy of the header; the stored header stays without it.
  header["eof"] = length;
  return {{"content", {{"push", std::move(sent)}}}, {"header", std::move(header)}};
}

}  // namespace notivo::internal
