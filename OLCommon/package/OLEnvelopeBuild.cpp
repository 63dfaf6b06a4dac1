/*
 * Decides whether a report body becomes an envelope file now or a cache row, and prepares its
 * header and file name prefix. The front doors meet in frontDoor; direct builds go on through
 * makeEnvelope to finishBuild, which has the file written, notes a failure in the answer and
 * queues the start of the upload. Headers accumulate in header_ under headerMutex_, so one build's
 * entries show up in later ones. The activation envelope skips both the front door and that
 * merging.
 */
#include "OLCommon/package/OLEnvelopeBuild.h"

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLInternalUtil.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "OLCommon/package/internal/CachedWire.h"
#include "OLCommon/package/internal/EnvelopeBuilderSeam.h"
#include "OLCommon/package/internal/PayloadText.h"

namespace olcommon {
namespace {

constexpr const char* kDefaultType = "ol";
constexpr const char* kDefaultVersion = "0.0.0";
// 2096640 bytes, 512 less than kMaxJSONBytes.
constexpr std::int64_t kContentSpace = 0x1ffe00;
// Stands in for the header's size in maxDataSpace when the header serialises to nothing or to
// "{}".
constexpr std::int64_t kEmptyHeaderLength = 3500;

// Computed once per builder and kept in the const identityMD5_, so a change of either identifier
// is not noticed until a new builder is made.
std::array<std::uint8_t, 16> identityDigest() {
  return OLUtils::md5BytesWithString(OLUtils::idfv() + OLUtils::openUDIDString());
}

// A missing key, a value that is not a string and a header that is not an object all read as empty
// text, so callers need no checks and nothing throws.
std::string text(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string encodedAppVersion(const nlohmann::json& header) { return OLUtils::urlEncode(text(header, "app_version")); }

// The value has to be the string "1"; a numeric 1 reads as empty text and does not count.
bool startsSession(const nlohmann::json& header) { return text(header, "st") == "1"; }

// The content's entries and the header, unless the content has one of its own.
nlohmann::json bodyOf(const nlohmann::json& header, nlohmann::json content) {
  // Content that is null, an array or a scalar is dropped, leaving a body with just the header.
  nlohmann::json body = content.is_object() ? std::move(content) : nlohmann::json::object();
  if (!body.contains("header")) body["header"] = header;
  return body;
}

}  // namespace

OLEnvelopeBuild::OLEnvelopeBuild() : identityMD5_(identityDigest()), networkerQueue_(1) {
  // A level stored earlier is taken up again; without one defcon_ stays 0.
  if (std::optional<std::string> level = OLConfigureCache::textWithKey(internal::kDefconKey)) {
    defcon_ = static_cast<int>(internal::integerValue(*level));
  }
  // Called for its effect alone; the returned instance is not used.
  OLBuildPayload::sharedInstance();
}

OLEnvelopeBuild::~OLEnvelopeBuild() = default;

// The instance belongs to the current context's envelope layer. It must be owned by a shared_ptr:
// shared_from_this in envelopeBuilding would throw otherwise, and the weak pointer in finishBuild
// would never lock.
OLEnvelopeBuild& OLEnvelopeBuild::sharedInstance() {
  internal::EnvelopeLayer& layer = LibraryContext::current().envelopeLayer();
  return internal::madeOnce(layer.builderOnce, layer.builder, [] { return std::make_shared<OLEnvelopeBuild>(); });
}

std::shared_ptr<EnvelopeBuilding> OLEnvelopeBuild::envelopeBuilding() {
  return std::make_shared<internal::EnvelopeBuilderSeam>(sharedInstance().shared_from_this());
}

nlohmann::json OLEnvelopeBuild::buildEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content) {
  return frontDoor(header, std::move(content), kAnalyticsEnvelopeType, std::nullopt, kLibraryVersion, std::nullopt);
}

// An empty pathURL counts as no path, and the envelope then goes to the main folder.
nlohmann::json OLEnvelopeBuild::buildEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content,
                                                           const std::string& pathURL, const std::string& type,
                                                           const std::string& version) {
  return frontDoor(header, std::move(content), type, pathURL, version, std::nullopt);
}

nlohmann::json OLEnvelopeBuild::buildEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content,
                                                           const std::string& subFolder) {
  if (subFolder.empty()) return nlohmann::json::object();
  // The name is passed twice: as the subfolder for a direct build, and as the type, which is all
  // that insertToCacheTable receives of it.
  return frontDoor(header, std::move(content), subFolder, std::nullopt, kLibraryVersion, subFolder);
}

nlohmann::json OLEnvelopeBuild::frontDoor(const nlohmann::json& header, nlohmann::json content,
                                          const std::string& type, const std::optional<std::string>& path,
                                          const std::string& version, const std::optional<std::string>& subFolder) {
  const std::int64_t rows = cacheRowCount();
  const bool activated = internal::isActivated();
  // A new body must not overtake older rows. With two rows waiting, even an activated library
  // stores this body as a third and lets the replay begin with the oldest.
  if (rows == 0 && activated) {
    return subFolder ? buildEnvelopeWithHeader(header, std::move(content), *subFolder)
                     : buildEnvelopeWithHeader(header, std::move(content), path, type, version);
  }
  // Has to come before the insert, which moves the content away.
  logKeyed(kLogComponentCommon, kLogFlagDebug, "analytics_init_debug18", content,
           OLConfigureCache::textWithKey(internal::kZeroKey).value_or(""), rows);
  // The answer describes the storing of this body; how the replay started next fares does not show
  // in it.
  nlohmann::json result = insertToCacheTable(header, std::move(content), type, path, version);
  loadCacheData();
  return result;
}

nlohmann::json OLEnvelopeBuild::buildEnvelopeWithHeader(const nlohmann::json& header, nlohmann::json content,
                                                        const std::optional<std::string>& path,
                                                        const std::string& type, const std::string& version) {
  return makeEnvelope(header, std::move(content), path, type, version).result;
}

nlohmann::json OLEnvelopeBuild::buildEnvelopeWithHeader(const nlohmann::json& header, nlohmann::json content,
                                                        const std::string& subFolder) {
  return makeEnvelope(header, std::move(content), subFolder).result;
}

OLEnvelopeBuild::Built OLEnvelopeBuild::makeEnvelope(const nlohmann::json& header, nlohmann::json content,
                                                     const std::optional<std::string>& path, const std::string& type,
                                                     const std::string& version) {
  const nlohmann::json merged = mergedHeader(header);
  // Type "a", version "1.2" and app version "3.0" give "a==1.2&=3.0"; with type and version empty
  // it is "ol==0.0.0&=3.0".
  const std::string prefix = (type.empty() ? kDefaultType : type) + "==" + (version.empty() ? kDefaultVersion : version) +
                             "&=" + encodedAppVersion(merged);
  const bool stateless = path && !path->empty();
  return finishBuild(bodyOf(merged, std::move(content)), prefix, stateless ? Placement::stateless : Placement::main,
                     stateless ? *path : std::string());
}

OLEnvelopeBuild::Built OLEnvelopeBuild::makeEnvelope(const nlohmann::json& header, nlohmann::json content,
                                                     const std::string& subFolder) {
  // Returns before the merge, so header_ stays as it was and no upload start is queued.
  if (subFolder.empty()) return {nlohmann::json::object(), {}};
  const nlohmann::json merged = mergedHeader(header);
  std::string prefix = encodedAppVersion(merged);
  // Asks the caller's header, not the merged one: an "st" left in header_ by an earlier build
  // would make later envelopes look like session starts. With sdk_version "1.2" and app version
  // "3.0" the prefix is "ta==1.2&&3.0", otherwise just "3.0".
  if (startsSession(header)) prefix = std::string(kSessionStartEnvelopeType) + "==" + text(header, "sdk_version") + "&&" + prefix;
  return finishBuild(bodyOf(merged, std::move(content)), prefix, Placement::subFolder, subFolder);
}

// The content is logged but neither sent nor returned. The header is used as given, so header_
// neither adds to it nor learns from it.
nlohmann::json OLEnvelopeBuild::buildZeroEnvelopeWithExtHeader(const nlohmann::json& header, nlohmann::json content) {
  logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug8", content);
  const std::string prefix = std::string("z==") + kLibraryVersion + "&&" + encodedAppVersion(header);
  return finishBuild(nlohmann::json{{"header", header}}, prefix, Placement::main, {}).result;
}

nlohmann::json OLEnvelopeBuild::mergedHeader(const nlohmann::json& header) {
  std::lock_guard lock(headerMutex_);
  // New values replace old ones key by key and the rest stay: {"a":1,"b":2} updated with {"b":3}
  // becomes {"a":1,"b":3}. A nested object is replaced whole, and a header that is not an object
  // changes nothing.
  if (header.is_object()) header_.update(header);
  // Returns a copy made under the lock, so the caller can go on to serialise it without holding
  // headerMutex_.
  return header_;
}

OLEnvelopeBuild::Built OLEnvelopeBuild::finishBuild(nlohmann::json body, const std::string& prefix, Placement placement,
                                                    const std::string& where) {
  foundation::Result<void> written = writeEnvelope(body, prefix, placement, where);
  if (!written) {
    const foundation::Error& failure = written.error();
    // Codes of another domain, such as a file system error, could be mistaken for an
    // OLEnvelopeFailure, so they are answered as 101. The original error still travels in
    // Built::written.
    body["exception"] = failure.domain == kEnvelopeErrorDomain ? failure.code : kEnvelopeNotWritten;
  }
  // Runs after a failed build too, since earlier files may still be waiting.
  if (placement != Placement::stateless) {
    // After the work that built the file: a component that cannot remove the rows the envelope
    // took withdraws it there, before any upload reads it.
    OLWorkDispatch::getWorkQueue()->async([weak = weak_from_this()] {
      // The queued work holds just a weak pointer, so it does not prolong the builder's life and
      // does nothing once the builder is gone.
      if (std::shared_ptr<OLEnvelopeBuild> builder = weak.lock()) builder->startUploadIfIdle();
    });
  }
  return {std::move(body), std::move(written)};
}

std::int64_t OLEnvelopeBuild::maxDataSpace() {
  std::lock_guard lock(headerMutex_);
  // Works on header_ itself, so the lock is held from here until the header has been serialised.
  OLBuildPayload::buildBaseheader(header_);
  const std::string json = OLUtils::JSONFragment(header_).value_or("");
  const std::int64_t length = json.empty() || json == "{}" ? kEmptyHeaderLength : static_cast<std::int64_t>(json.size());
  // A header of 1000 bytes leaves 2095640; an empty one leaves 2096640 - 3500 = 2093140. The
  // result is not clamped, so a header larger than kContentSpace makes it negative.
  return kContentSpace - length;
}

nlohmann::json OLEnvelopeBuild::buildInternalData() {
  nlohmann::json inner = nlohmann::json::object();
  // Until activation no device data is gathered and the answer is {"inner":{}}.
  if (internal::isActivated()) {
    inner["by"] = nlohmann::json::array({OLUtils::batteryInfo()});
    inner["sd"] = OLInternalUtil::Value1();
    inner["sinfo"] = OLInternalUtil::Value2();
    // Without a value the key is left out rather than written as null; "lbs" below is also left
    // out when empty.
    if (std::optional<nlohmann::json> wifi = OLInternalUtil::Value3()) inner["winfo"] = std::move(*wifi);
    inner["mem"] = OLInternalUtil::Value4();
    std::optional<nlohmann::json> location = OLInternalUtil::Value8();
    if (location && !location->empty()) inner["lbs"] = std::move(*location);
  }
  return nlohmann::json{{"inner", inner}};
}

// Looks the imprint up on each call and keeps no copy here, so callers hold no value that could go
// stale.
std::optional<std::string> OLEnvelopeBuild::imprintProperty(const std::string& key) {
  std::optional<std::string> imprint = internal::cachedData(internal::kImprintKey);
  if (!imprint) return std::nullopt;
  return OLBuildPayload::imprintWithData(*imprint, key);
}

bool OLEnvelopeBuild::isIntegratedTestModel() {
  std::optional<std::string> mode = imprintProperty("integrated_test");
  // The text is compared as a number; without an imprint or this key the answer is false.
  return mode && internal::integerValue(*mode) == 1;
}

void OLEnvelopeBuild::setEnvelopeSubFolder(const std::string& name, std::uint64_t maxCount) {
  OLEnvelopeSubFolder::sharedInstance().setEnvelopeSubFolder(name, maxCount);
}

// Goes straight to OLBuildPayload and does not create the shared builder.
void OLEnvelopeBuild::setFilterImprintKey(const std::string& key, OLFilterImprintHandler handler) {
  OLBuildPayload::setFilterImprintKey(key, std::move(handler));
}

}  // namespace olcommon
