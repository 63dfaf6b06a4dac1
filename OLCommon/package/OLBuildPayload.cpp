/*
 * Judges the server's answers to uploads and acts on accepted ones. Both public checks lead to
 * verifyAnswer, which decodes the answer, stores the ID tracking, merges the imprint where allowed
 * and may activate the device. Activation is recorded in the settings cache, so later answers find
 * it done. The install id is kept apart from this, in the keychain.
 */
#include "OLCommon/package/OLBuildPayload.h"

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLConfigManager.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/internal/CacheKeys.h"
#include "OLCommon/internal/CoreEvents.h"
#include "OLCommon/internal/EnvelopeLayer.h"
#include "OLCommon/package/OLTResponse.h"
#include "OLCommon/package/internal/CachedWire.h"
#include "OLCommon/package/internal/PayloadText.h"

namespace olcommon {
namespace {

constexpr const char* kConfigurationAnswerKey = "iscfg";
constexpr const char* kFieldSwitchesKey = "cfgfd";
constexpr const char* kInstallIdService = "kOLIdKey";
constexpr const char* kInstallIdEntry = "kOLId";
constexpr std::int32_t kAccepted = 1;

}  // namespace

OLBuildPayload::OLBuildPayload() { buildIdTracking(); }

// The instance sits in the current context's envelope layer, so a new context makes a new one and
// no reference should be kept across a relaunch.
OLBuildPayload& OLBuildPayload::sharedInstance() {
  internal::EnvelopeLayer& layer = LibraryContext::current().envelopeLayer();
  return internal::madeOnce(layer.payloadOnce, layer.payload, [] { return std::make_unique<OLBuildPayload>(); });
}

bool OLBuildPayload::verifyResponseData(std::string_view answer) { return verifyAnswer(answer, AnswerKind::envelope); }

bool OLBuildPayload::verifySLResponseData(std::string_view answer) { return verifyAnswer(answer, AnswerKind::stateless); }

// Three paths after acceptance. An envelope answer with "iscfg" activates without merging its
// imprint. One with "cfgfd" merges it if the checksum holds and activates either way. Any other
// merges it if the checksum holds and stops there; a stateless answer with just "iscfg" belongs to
// this last group.
bool OLBuildPayload::verifyAnswer(std::string_view answer, AnswerKind kind) {
  const OLTResponse response = internal::decodedWire<OLTResponse>(answer);
  // Comes before any change of state, so a refused or undecodable answer leaves everything as it
  // was.
  if (response.resp_code() != kAccepted) return false;
  saveIdTracking();
  const OLTImprint& imprint = response.imprint();
  const bool applicable = response.imprintIsSet() && validateImprintChecksum(imprint);
  const bool configuration = kind == AnswerKind::envelope && imprint.property().contains(kConfigurationAnswerKey);
  if (!configuration && imprint.property().contains(kFieldSwitchesKey)) {
    if (applicable) {
      // The merge goes first, so that the configuration update and the ID tracking come after the
      // new imprint is stored.
      updateImprint(imprint);
      LibraryContext::current().configManager().updateServerConfig();
      buildIdTracking();
    }
  } else if (!configuration) {
    if (applicable) updateImprint(imprint);
    return true;
  }
  // Later configuration answers end here, so the events below are not sent again.
  if (internal::isActivated()) return true;
  // Must be stored before buildIdTracking, which does nothing on a device that is not activated.
  OLConfigureCache::setObject(internal::kActivatedValue, internal::kZeroKey);
  if (kind == AnswerKind::envelope) {
    buildIdTracking();
    OLWorkDispatch::sendEvent({}, kEventDeviceInformation, nullptr);
    OLWorkDispatch::sendEvent({}, kEventSessionStart, nullptr);
  }
  return true;
}

std::string OLBuildPayload::saveOLKid() {
  const std::string entry = OLUtils::md5(kInstallIdEntry);
  std::optional<nlohmann::json> stored = OLConfigureCache::keyChainLoad(kInstallIdService, entry);
  // A stored value of another kind, or an empty text, counts as absent and is replaced below.
  if (stored && stored->is_string() && !stored->get_ref<const std::string&>().empty()) return stored->get<std::string>();
  const std::string openUDID = OLUtils::openUDIDString();
  // Nothing is saved in this case, so a later call can still make the id.
  if (openUDID.empty()) return {};
  // Derived from the OpenUDID alone: if the keychain entry is lost, the same OpenUDID gives the
  // same id again.
  std::string kid = internal::md5Hex(openUDID);
  OLConfigureCache::keyChainSave(kid, kInstallIdService, entry);
  return kid;
}

void OLBuildPayload::setFilterImprintKey(const std::string& key, OLFilterImprintHandler handler) {
  OLFilterImprint::sharedInstance().setFilterImprintKey(key, std::move(handler));
}

bool OLBuildPayload::processFilterImprintKey(const std::string& key, const std::string& value) {
  return OLFilterImprint::sharedInstance().processFilterImprintKey(key, value);
}

}  // namespace olcommon
