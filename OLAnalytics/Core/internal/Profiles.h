#pragma once

#include <functional>

#include <nlohmann/json.hpp>

namespace olanalytics {
class MetrovaInternal;
}

namespace olanalytics::internal {

// Profile sign-in (type 271) and sign-off (272). The signed-in profile is cached under
// "OLProfileProvider" and "OLProfilePUID" (read by the report as "active_user") and handed to the
// crash module (CrashFacts.h). A change inside a running session restarts the session under the
// new identity: the session is closed and reported, then a new one begins with its own
// session-start record. Work queue only.
class Profiles {
 public:
  explicit Profiles(MetrovaInternal& engine) : engine_(engine) {}

  // {"OLProfileProvider", "OLProfilePUID", "olState"}: nothing when both equal the cached ones;
  // the session restarts when one runs and began here.
  void signIn(const nlohmann::json& object);
  // {"olState"}: only with a cached puid; the session restarts when one runs.
  void signOff(const nlohmann::json& object);

 private:
  // Stops and stores the session, makes the envelope of its start and the report of what it
  // holds, applies `profileChange`, and begins a new session with its row and start record. The
  // state comes from the object before the first start record (sign-in) or after the new row.
  void restart(const nlohmann::json& object, bool signIn, const std::function<void()>& profileChange);

  MetrovaInternal& engine_;
};

}  // namespace olanalytics::internal
