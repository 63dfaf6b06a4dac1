#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace olcommon {
class EnvelopeBuilding;
}

namespace olanalytics::internal {

// The envelope file a build adds for rows of the store, so that it can be withdrawn when those
// rows cannot be removed: sent, they would go to the service again with every later report. Noted
// on the work queue right before the build; the core starts an upload only after the work that
// built the file, so a file withdrawn there was never sent. A build into the upload cache (before
// activation, or while cached rows wait) makes no file of its own: its row stays.
class EnvelopeWithdrawal {
 public:
  // Nothing to withdraw.
  EnvelopeWithdrawal() = default;
  // The files waiting before a build into the main envelope folder, or into `subFolder`.
  static EnvelopeWithdrawal before(olcommon::EnvelopeBuilding& builder, const std::string& subFolder = "");

  // Removes the files the build added, each with a line.
  void withdraw() const;

 private:
  std::vector<std::filesystem::path> files() const;

  std::optional<std::string> subFolder_;  // "" for the main folder; nothing for no file of its own
  std::vector<std::filesystem::path> waiting_;
};

}  // namespace olanalytics::internal
