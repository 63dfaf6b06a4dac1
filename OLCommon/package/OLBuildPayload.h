#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "OLCommon/package/OLFilterImprint.h"
#include "OLCommon/package/OLTIdTracking.h"
#include "OLCommon/package/OLTImprint.h"

namespace olcommon {

// What every envelope says about the device and the app (the base header), the server's imprint
// that comes back with each upload answer, the activation, the record of device identifiers and
// their changes (ID tracking) and the server's experiments.
//
// The device counts as activated once "olZeroKey" is "YES": the first accepted answer whose imprint
// carries "iscfg" or "cfgfd" sets it for good. Until then the base header is empty and no ID
// tracking is built. State lives in the settings cache ("olImprint", "olIDTracking", "olDefcon",
// the experiment keys); decoding failures are logged ("Exception occurred: %@, %@") and what was
// read is used; a value of the wrong kind under a key counts as absent. Answers are judged on the
// upload threads, headers built on the work queue; any thread.
class OLBuildPayload {
 public:
  // Builds the ID tracking at once.
  OLBuildPayload();
  OLBuildPayload(const OLBuildPayload&) = delete;
  OLBuildPayload& operator=(const OLBuildPayload&) = delete;

  static OLBuildPayload& sharedInstance();

  // Empties `header` and, once activated, fills it with the device, app and imprint facts.
  static void buildBaseheader(nlohmann::json& header);
  // The key's value in the encoded imprint; nothing for no bytes, no entry or an unset value.
  static std::optional<std::string> imprintWithData(std::string_view bytes, const std::string& key);
  // The imprint's checksum equals generateImprintChecksum of it (and it has its entries).
  static bool validateImprintChecksum(const OLTImprint& imprint);
  // MD5 (lower-case hex) of every entry, keys in case-folded order, then the version.
  static std::string generateImprintChecksum(const OLTImprint& imprint);
  // The largest stored imprint, in its binary encoding: every envelope's header carries it.
  static constexpr std::size_t kMaxImprintBytes = 64 * 1024;
  // Merges the server's imprint into the stored one and tells whoever listens. An imprint whose
  // merge would exceed kMaxImprintBytes is logged and applied in no part: the stored one stays.
  // A host value ("domain_p", "domain_s", "oversea_domain_p", "oversea_domain_s", "sl_domain_p")
  // that is not a plain host name is logged and the previous one kept.
  static void updateImprint(const OLTImprint& imprint);

  // Whether the upload service accepted an envelope: true for resp_code 1. An accepted answer
  // keeps the ID tracking, applies the imprint when its checksum holds and, with "iscfg" or
  // "cfgfd", activates the device (then asks for the device-information and session-start
  // envelopes).
  bool verifyResponseData(std::string_view answer);
  // The same for a stateless upload: no "iscfg" case, and activation only sets "olZeroKey".
  bool verifySLResponseData(std::string_view answer);

  // Once activated: records each identifier domain's value and its changes in "olIDTracking".
  void buildIdTracking();
  // A fresh record of the domains that have a value.
  void generateIdTracking();
  // Stores the record with its change journal emptied, when it has snapshots.
  void saveIdTracking();

  // The "client_test" text: METHOD|GROUPS|SAMPLING|THRESHOLD|KIND|VALUES.
  static void configureExperimentWithString(const std::string& text);
  // A fraction in [0, 1) from five hex digits of the signature at `index`; 0 without a signature.
  static double calcProbWithSigIndex(std::size_t index);
  // The install id kept in the keychain; made from the OpenUDID when missing.
  static std::string saveOLKid();

  static void setFilterImprintKey(const std::string& key, OLFilterImprintHandler handler);
  static bool processFilterImprintKey(const std::string& key, const std::string& value);

 private:
  enum class AnswerKind { envelope, stateless };
  bool verifyAnswer(std::string_view answer, AnswerKind kind);
  // requires mutex_
  void buildIdTrackingLocked();
  void generateIdTrackingLocked();
  void storeIdTrackingLocked();

  std::mutex mutex_;
  OLTIdTracking idTracking_;  // guarded by mutex_
  std::mutex imprintMutex_;   // held while a server's imprint is merged into the stored one
};

}  // namespace olcommon
