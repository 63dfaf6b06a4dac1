#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace olcommon {

class OLEnvelopeBuild;

// One upload run over the waiting envelope files, on the envelope builder's upload queue (one
// operation at a time). It posts nothing yet: a run only ends the builder's job, so the files
// stay until uploads are built.
class OLNetworkWork {
 public:
  OLNetworkWork(std::vector<std::filesystem::path> envelopeFilePaths, std::weak_ptr<OLEnvelopeBuild> builder);

  const std::vector<std::filesystem::path>& envelopeFilePaths() const { return envelopeFilePaths_; }
  // Clears the builder's jobRunning.
  void main();

 private:
  std::vector<std::filesystem::path> envelopeFilePaths_;
  const std::weak_ptr<OLEnvelopeBuild> builder_;
};

}  // namespace olcommon
