/*
 * Keeps the waiting clicks in the configuration cache, and builds push envelopes and judges their
 * results. A change to the clicks reads the whole array, edits it and stores it again, so two
 * changes at once could lose one. The cache readers answer an empty array or object for a missing
 * or mistyped value, which lets callers use the answer unchecked. Of a build's result,
 * exceptionCode() tells whether it failed, while isTokenResult() and isClickResult() tell from the
 * first push element what it carried.
 */
#include "Notivo/internal/PushCaches.h"

#include "Notivo/OLPCoreData.h"
#include "Notivo/OLPTools.h"
#include "Notivo/internal/ObjectText.h"
#include "Notivo/internal/PushLog.h"
#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace notivo::internal {
namespace {

using olcommon::OLConfigureCache;

// Joins id and action, "n1" and 4 giving "n14"; a missing field adds nothing. The record must be
// an object, since value() throws on other JSON types.
std::string clickKey(const nlohmann::json& record) {
  return objectText(record.value("msg_id", nlohmann::json(""))) + objectText(record.value("action_type", nlohmann::json("")));
}

// The pointer leads into `result`, so it is valid only while that is neither changed nor
// destroyed. Null stands for any other shape, an empty push list included.
const nlohmann::json* firstPushElement(const nlohmann::json& result) {
  if (!result.is_object()) return nullptr;
  auto push = result.find("push");
  if (push == result.end() || !push->is_array() || push->empty() || !push->front().is_object()) return nullptr;
  return &push->front();
}

}  // namespace

nlohmann::json cachedArray(const char* key) {
  std::optional<nlohmann::json> value = OLConfigureCache::objectWithKey(key);
  return value && value->is_array() ? *value : nlohmann::json::array();
}

nlohmann::json cachedDictionary(const char* key) {
  std::optional<nlohmann::json> value = OLConfigureCache::objectWithKey(key);
  return value && value->is_object() ? *value : nlohmann::json::object();
}

void store(const nlohmann::json& value, const char* key) { OLConfigureCache::setObject(value, key); }

void forget(const char* key) { OLConfigureCache::removeObjectForKey(key); }

// A click is a duplicate when its key matches: m1 received and m1 opened are both kept, a second
// m1 opened is not.
void addClickRecord(const nlohmann::json& record) {
  nlohmann::json clicks = cachedArray(kClickCacheKey);
  const std::string key = clickKey(record);
  for (const nlohmann::json& cached : clicks) {
    if (cached.is_object() && clickKey(cached) == key) return;
  }
  clicks.push_back(record);
  store(clicks, kClickCacheKey);
}

// Here the id alone decides: once a click of m1 waits, a later one is dropped whatever its action.
// Records without an id compare equal too, as null.
void addLegacyClickRecord(const nlohmann::json& record) {
  nlohmann::json clicks = cachedArray(kClickCacheKey);
  for (const nlohmann::json& cached : clicks) {
    if (cached.is_object() && cached.value("msg_id", nlohmann::json()) == record.value("msg_id", nlohmann::json())) return;
  }
  clicks.push_back(record);
  store(clicks, kClickCacheKey);
}

nlohmann::json legacyHeader() {
  nlohmann::json header = {{"p_sdk_v", OLPTools::sdkVersionString()}};
  // push_switch is left out while no state is known.
  if (std::optional<std::string> state = OLPCoreData::sharedInstance().notificationstate()) header["push_switch"] = *state;
  return header;
}

nlohmann::json extensionHeader() {
  nlohmann::json header = legacyHeader();
  header["app_version"] = olcommon::OLUtils::appShortVersionString();
  return header;
}

bool isTokenResult(const nlohmann::json& result) {
  const nlohmann::json* first = firstPushElement(result);
  // A msg_id marks a click, so a result that has one is no token result even with a device_token
  // beside it; the two tests can't both be true.
  if (!first || first->contains("msg_id")) return false;
  auto token = first->find("device_token");
  return token != first->end() && olcommon::OLUtils::notEmptyString(*token);
}

bool isClickResult(const nlohmann::json& result) {
  const nlohmann::json* first = firstPushElement(result);
  return first && first->contains("msg_id");
}

nlohmann::json buildPushEnvelope(const nlohmann::json& header, nlohmann::json content, const std::string& path) {
  std::shared_ptr<olcommon::EnvelopeBuilding> builder = olcommon::LibraryContext::current().envelopeBuilder();
  if (!builder) builder = olcommon::OLEnvelopeBuild::envelopeBuilding();
  return builder->buildEnvelopeWithExtHeader(header, content, path, kPushEnvelopeType, OLPTools::sdkVersionString());
}

int exceptionCode(const nlohmann::json& result) {
  if (!result.is_object() || !result.contains("exception")) return 0;
  const nlohmann::json& code = result["exception"];
  // An exception that is 0 or no integer becomes -1, because 0 tells callers that the build
  // worked.
  return code.is_number_integer() && code.get<int>() != 0 ? code.get<int>() : -1;
}

// Dropped clicks are logged as an error; reports that wait, or an empty envelope, as a warning.
void logFailedBuild(const std::string& path, int code, UnbuiltReports reports) {
  const char* outcome = reports == UnbuiltReports::wait      ? "its reports wait for the next one"
                        : reports == UnbuiltReports::dropped ? "its clicks are dropped"
                                                             : "it was empty";
  logPushLine(reports == UnbuiltReports::dropped ? olcommon::kLogFlagError : olcommon::kLogFlagWarning,
              "The push envelope (%@) was not built, exception %@: %@.", path, code, outcome);
}

// True means that the build failed and the caller must keep its reports: this logs the failure but
// puts nothing back into a cache.
bool failedAndKept(const nlohmann::json& result, const std::string& path) {
  const int code = exceptionCode(result);
  if (code != 0) logFailedBuild(path, code, UnbuiltReports::wait);
  return code != 0;
}

}  // namespace notivo::internal
