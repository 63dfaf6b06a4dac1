#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace olanalytics {
class MetrovaInternal;
}

namespace olanalytics::internal {

// Rows of application versions other than the current one. When the version changed, the old
// version's rows go in an envelope of their own, its header naming that version and its previous
// one, with the envelope of its session starts; a version whose rows a failed build kept is
// reported again at each session start. Work queue only.
class VersionReports {
 public:
  explicit VersionReports(MetrovaInternal& engine) : engine_(engine) {}

  // At a session start: the versions whose rows remain read, checkVersion, then every other
  // version reported again. Whether the version changed.
  bool sessionStarted(const std::string& current);
  // Compares the version the stored data belongs to ("OLAppVersion", any case) with `current`:
  // when it differs the old version is reported and the previous version becomes it, dated today;
  // without one the previous version is recorded. `current` is stored either way. The old version
  // when it differed.
  std::optional<std::string> checkVersion(const std::string& current);
  // Every version of `versions` but these two, again.
  void reportRemainingVersions(const std::string& current, const std::optional<std::string>& reported,
                               const std::vector<std::string>& versions);

 private:
  // The version's rows in an envelope, with `entries` over its header; `startSession` runs with
  // that header before the envelope is built.
  void reportVersion(const std::string& version, const nlohmann::json& entries,
                     const std::function<void(const nlohmann::json& header)>& startSession);

  MetrovaInternal& engine_;
};

}  // namespace olanalytics::internal
