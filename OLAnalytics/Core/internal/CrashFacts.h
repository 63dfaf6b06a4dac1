#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLAnalytics/Models/OLComEvent.h"

namespace olanalytics {
class MetrovaInternal;
}

namespace olanalytics::internal {

// What the engine hands an optional crash module, an outside class found by name ("Crashorn",
// through its class method "setCrashUerInfo:"): the last pages shown and the signed-in profile.
// It also records a crash text that such a module reports, as an error row of the session, and
// then ends the session at once. Without the module the page log is not kept.
class CrashFacts {
 public:
  static constexpr std::size_t kPagesKept = 10;

  CrashFacts(MetrovaInternal& engine, std::vector<EventRecord>& errors) : engine_(engine), errors_(errors) {}

  // Type 514: the page, with the time, first in the list of the ten newest, which goes to the
  // module as {"ol_action_log": {"action_name": "page_view", "source": 0, "action_parameter":
  // pages}}. Nothing for an empty name or without the module. Work queue.
  void pageActionLog(const std::string& pageName);
  // {"ol_app_puid": puid, "ol_app_provider": provider} to the module, when there is one.
  static void setProfile(const std::string& puid, const std::string& provider);
  // While crash reports are enabled: with support facts set, an error row of the crash text and
  // those facts for the current session, then the session ends as after a crash and the callback
  // runs; without them only "analytics_init_error39". Work queue.
  void crashText(const std::string& text);

  // Newest first: {"name": name + "-" + UTC ms}.
  const nlohmann::json& cPages() const { return cPages_; }
  // "binary_uuid", "cpu_arch", "slide_address", "image_name", "image_base_address"; null until set.
  nlohmann::json errorSupportInfo() const;
  void setErrorSupportInfo(nlohmann::json info);
  void setCallback(std::function<void()> callback);

 private:
  MetrovaInternal& engine_;
  std::vector<EventRecord>& errors_;  // the engine's, work queue only
  nlohmann::json cPages_ = nlohmann::json::array();  // work queue only
  mutable std::mutex mutex_;
  nlohmann::json errorSupportInfo_;    // guarded by mutex_
  std::function<void()> callback_;     // guarded by mutex_
};

}  // namespace olanalytics::internal
