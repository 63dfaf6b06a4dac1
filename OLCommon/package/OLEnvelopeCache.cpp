// Envelopes kept as upload-cache rows before activation, and their replay.

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUcDB.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/package/OLBuildPayload.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/package/OLEnvelopeSubFolder.h"

namespace olcommon {
namespace {

constexpr const char* kSessionRowType = "t";
constexpr const char* kSessionStartFolder = "sessionstart";

// An empty column and one that does not parse both come back as null, so a row with broken JSON
// goes on to the build instead of stopping the replay here.
nlohmann::json decodedColumn(const std::string& json) {
  if (json.empty()) return nullptr;
  return OLUtils::JSONValue(json).value_or(nullptr);
}

// The registered subfolder a row of this type returns to, if any.
std::optional<std::string> subFolderOfRow(const std::string& type) {
  // Both session types lead to one folder; for other rows the type itself is taken as the folder
  // name. If that folder is not registered there is no answer, and the row is built from its own
  // path, type and version.
  const std::string folder = type == kSessionStartEnvelopeType || type == kSessionRowType ? kSessionStartFolder : type;
  if (!OLEnvelopeSubFolder::sharedInstance().maxCount(folder)) return std::nullopt;
  return folder;
}

// Removes the row, as damage when there is why, and asks for the next; a row that stays (a full
// disk) waits for the next replay.
void dropRow(const std::string& id, const std::optional<std::string>& damage) {
  OLUcDB& store = OLUcDB::sharedInstance();
  const bool removed = damage ? store.removeDamagedRow(OLUcDB::kCacheTable, id, *damage)
                              : store.clearDataInTable(OLUcDB::kCacheTable, id);
  // Sent only after a removal: otherwise a row that cannot be deleted would be loaded again and
  // again.
  if (removed) OLWorkDispatch::sendEvent({}, kEventCacheReplay, nullptr);
}

}  // namespace

nlohmann::json OLEnvelopeBuild::insertToCacheTable(const nlohmann::json& header, nlohmann::json content,
                                                   const std::string& type, const std::optional<std::string>& path,
                                                   const std::string& version) {
  // Taken before the header is merged in below, because the header has a column of its own. The
  // caller still gets the merged body.
  const std::string contentJSON = OLUtils::JSONFragment(content).value_or("");
  nlohmann::json rowHeader = header.is_object() ? header : nlohmann::json::object();
  std::string rowType = type;
  if (rowHeader.contains("st")) {
    // Compares with the text "1", so a number 1 leaves the type as it was but still gets the app
    // version below.
    if (rowHeader["st"] == "1") rowType = kSessionStartEnvelopeType;
    if (!rowHeader.contains("app_version")) rowHeader["app_version"] = OLUtils::appShortVersionString();
  }
  nlohmann::json result = content.is_object() ? std::move(content) : nlohmann::json::object();
  if (!result.contains("header")) result["header"] = rowHeader;
  // Device information is not stored; the caller gets its body without an exception code.
  if (rowType == kDeviceInformationEnvelopeType) return result;
  const bool stored = OLUcDB::sharedInstance().insertToTable(OLUcDB::kCacheTable, contentJSON,
                                                             OLUtils::JSONFragment(rowHeader).value_or(""), rowType,
                                                             path.value_or(""), version);
  if (!stored) result["exception"] = kEnvelopeNotWritten;
  return result;
}

std::int64_t OLEnvelopeBuild::cacheRowCount() { return OLUcDB::sharedInstance().rowCountInTable(OLUcDB::kCacheTable); }

// Handles one row per call. The next row follows through the event that dropRow() sends, so
// whatever returns without dropping the row also ends this replay.
void OLEnvelopeBuild::loadCacheData() {
  if (!internal::isActivated()) {
    logKeyed(kLogComponentCommon, kLogFlagDebug, "analytics_init_debug20",
             OLConfigureCache::textWithKey(internal::kZeroKey).value_or(""), isReadyBuild());
    return;
  }
  std::optional<OLUcDB::CachedRow> row = OLUcDB::sharedInstance().loadEtTable(OLUcDB::kCacheTable);
  if (!row) return;
  {
    // The lock covers only the rebuilding of the shared header and is released before the envelope
    // is made.
    std::lock_guard lock(headerMutex_);
    OLBuildPayload::buildBaseheader(header_);
  }
  const nlohmann::json header = decodedColumn(row->header);
  nlohmann::json content = decodedColumn(row->context);
  logKeyed(kLogComponentCommon, kLogFlagDebug, "analytics_init_debug19", row->type, row->id);
  // A row of this type gets fresh device data in place of its stored content.
  if (row->type == kDeviceInformationEnvelopeType) content = buildInternalData();
  const Built built = replayRow(header, std::move(content), row->type, row->path, row->version);
  // An empty result gives no verdict on the row, so it stays where it is.
  if (built.result.empty()) return;
  // Has to precede error(), which has a value only when writing failed.
  if (built.written) return dropRow(row->id, std::nullopt);
  const foundation::Error& failure = built.written.error();
  // A file the disk did not take is tried again at the next replay.
  if (failure.domain != kEnvelopeErrorDomain) return;
  // A row whose own text makes no file name would fail at every replay, before the rows after it.
  dropRow(row->id, failure.code == kEnvelopeNotWritten ? std::optional(failure.localizedDescription) : std::nullopt);
}

OLEnvelopeBuild::Built OLEnvelopeBuild::replayRow(const nlohmann::json& header, nlohmann::json content,
                                                  const std::string& type, const std::string& path,
                                                  const std::string& version) {
  // A registered folder wins over the stored path, type and version. Otherwise an empty path
  // column is turned back into no path, since insertToCacheTable() stores a missing path as empty
  // text.
  if (std::optional<std::string> folder = subFolderOfRow(type)) return makeEnvelope(header, std::move(content), *folder);
  return makeEnvelope(header, std::move(content), path.empty() ? std::nullopt : std::optional(path), type, version);
}

}  // namespace olcommon
