#include "OLCommon/network/OLNetworkWork.h"

#include "OLCommon/package/OLEnvelopeBuild.h"

namespace olcommon {

OLNetworkWork::OLNetworkWork(std::vector<std::filesystem::path> envelopeFilePaths, std::weak_ptr<OLEnvelopeBuild> builder)
    : envelopeFilePaths_(std::move(envelopeFilePaths)), builder_(std::move(builder)) {}

void OLNetworkWork::main() {
  if (std::shared_ptr<OLEnvelopeBuild> builder = builder_.lock()) builder->setJobRunning(false);
}

}  // namespace olcommon
