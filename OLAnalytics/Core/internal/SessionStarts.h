#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Core/internal/EnvelopeWithdrawal.h"

namespace olanalytics {
class MetrovaInternal;
}

namespace olanalytics::internal {

// Session starts: a row of "__st" for each start, and their envelopes in the subfolder
// "sessionstart" (kept in the upload cache as rows of type "sessionstart" before activation),
// with {"st": "1"} in the header and "atm": "1" on the very first one made (an attempt with
// nothing to send does not count). The rows of a version go once an envelope took them. Work
// queue only.
class SessionStarts {
 public:
  static constexpr const char* kSubFolder = "sessionstart";

  explicit SessionStarts(MetrovaInternal& engine) : engine_(engine) {}

  // A start's record and envelope as the report policy allows: under the defcon policy only while
  // it would commit (the record alone when not and `isMake` is off); under any other at defence
  // level 0. With `isMake` only the envelope of the rows already there is made.
  void sessionStartForBegonia(const nlohmann::json& header, const std::string& version, bool isProFile, bool isMake);
  // The record, then the envelope; an empty version is the current one.
  void doSessionStartForBegonia(const nlohmann::json& header, std::string version, int defcon, bool isProFile);
  // A row of "__st" for the engine's session: its start (the launch's while the state is 4) and
  // {"_$pp": the pre-properties (when there are any), "state_s": state}. Nothing without a
  // session id.
  void doCreateSessionStartForBegonia(const nlohmann::json& header, const std::string& version);
  // The envelope of the version's rows, by defence level (0 rows with the profile, 1 the rows'
  // ids and times, 2 one new id, 3 the header alone), once activated with a network, on the very
  // first start, or for a profile.
  void doMakeSessionStartEnvelopeForBegonia(const nlohmann::json& header, const std::string& version, int defcon,
                                            bool isProFile);
  // The same before activation, kept in the upload cache, without the gate.
  void doMakeSessionStartEnvelopeForZero(const nlohmann::json& header, const std::string& version, int defcon,
                                         bool isProFile);
  // Sends dispatcher type 274 with {"version", "header"} to the engine.
  void asyncMakeSessionStartEnvelopeForBegonia(const nlohmann::json& header, const std::string& version);
  // A status other than 0 (a network is there) sends type 274 for the current version.
  void olNetWorkReachabilityChangedFromOLCommon(std::int32_t status);
  // Observes the core's reachability notices for as long as the answer lives, holding the engine
  // weakly.
  std::shared_ptr<void> followReachability();

  bool firstActivation() const { return firstActivation_; }

 private:
  // {"st": "1"} with the caller's entries, and "atm": "1" until the first envelope was made.
  nlohmann::json extraHeader(const nlohmann::json& header, bool& first);
  // After a build: the version's rows go once it took them (or its envelope `made` is withdrawn);
  // the first envelope made notes the activation's time ("olActivateMsg").
  void finish(const nlohmann::json& result, const std::string& version, bool first, const EnvelopeWithdrawal& made);
  // The body of a session-start envelope; null when there is nothing to send.
  nlohmann::json package(const nlohmann::json& extra, const std::string& version, int defcon);

  MetrovaInternal& engine_;
  std::atomic<bool> firstActivation_ = false;  // the first envelope waits for its gate
};

}  // namespace olanalytics::internal
