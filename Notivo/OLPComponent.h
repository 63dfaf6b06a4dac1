#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OLCommon/OLWorkDispatch.h"

namespace notivo {

// The push component's work-event types.
inline constexpr std::int32_t kEventOldClick = 1024;
inline constexpr std::int32_t kEventDeviceToken = 1025;
inline constexpr std::int32_t kEventClickReport = 1026;

// The push library's component of the core's work dispatcher: device-token reports (register and
// launch) and click reports become push envelopes ("olpx_push_register", "olpx_push_launch",
// "olpx_push_logs", type "p"). A fact waits in the settings cache until its envelope is built
// without an exception. It starts in envelope mode; setStateBuild(false) selects the legacy mode,
// and setStateBuildDirect(true) builds envelopes in blocks on the work queue without events.
//
// Facts are handed in from any thread; every cache change and build runs on the work queue.
class OLPComponent final : public olcommon::OLWorkComponent, public std::enable_shared_from_this<OLPComponent> {
 public:
  static OLPComponent& sharedInstance();
  static void setStateBuild(bool envelopeMode);
  static void setStateBuildDirect(bool direct);
  bool isOLEnvelopeBuild() const { return envelopeMode_; }
  bool isBuildEnvelopeDirect() const { return direct_; }

  // Stores the permission state, then, with a network and in envelope mode, hands the fact in.
  // Built directly, the report of the two-argument form has no "old_device_token".
  void sendDeviceToken(const std::string& token, const std::string& url);
  void sendDeviceToken(const std::string& token, const std::string& oldToken, const std::string& url);
  void sendDeviceTokenForEnvelope(const std::string& token, const std::string& url);
  void sendDeviceTokenForEnvelope(const std::string& token, const std::string& oldToken, const std::string& url);
  // In envelope mode, hands the click in (a click without a message id is dropped).
  void sendClickMsgId(const std::optional<std::string>& msgId, std::int64_t actionType, std::uint64_t ts);
  void sendClickMsgIdForEnvelope(const std::optional<std::string>& msgId, std::int64_t actionType, std::uint64_t ts);

  void workEvent(const olcommon::OLDispatchEvent& event) override;
  nlohmann::json setupReportData(std::int64_t budget) override;
  void removeCacheData(const nlohmann::json& result) override;
  bool cacheDataReady() const { return true; }

 private:
  // Asks for the permission state; whether a token fact for `url` is taken now (a fact without a
  // network is dropped and logged: the next launch decides again).
  bool takesDeviceToken(const std::string& url);
  // {"devicetoken", "url"} and, but for the two-argument form, "old_device_token".
  void handInDeviceToken(const nlohmann::json& fact);
  void clickReport(const nlohmann::json& fact);
  void deviceTokenReport(const nlohmann::json& fact);
  // Builds the content on the path; on success updates the day and removes the waiting token fact.
  void buildTokenEnvelope(const nlohmann::json& content, const std::string& path);
  nlohmann::json doSetupReportDataForMsgID() const;
  nlohmann::json doSetupReportDataForDevicetoken() const;
  void doRemoveCacheDataForDevicetoken(const nlohmann::json& result);
  void doRemoveCacheDataForMsgID(const nlohmann::json& result);
  std::shared_ptr<olcommon::OLWorkComponent> self() { return shared_from_this(); }

  std::atomic<bool> envelopeMode_ = true;
  std::atomic<bool> direct_ = false;
};

}  // namespace notivo
