/*
 * Notes which envelope files exist before a build and can later delete those that appeared since.
 * The listing is taken again at withdrawal and compared by path, so the object must be made before
 * the build and withdrawn before other envelopes join the same folder.
 */
#include "OLAnalytics/Core/internal/EnvelopeWithdrawal.h"

#include <algorithm>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"

namespace olanalytics::internal {

EnvelopeWithdrawal EnvelopeWithdrawal::before(olcommon::EnvelopeBuilding& builder, const std::string& subFolder) {
  EnvelopeWithdrawal made;
  if (builder.cacheRowCount() != 0 || olcommon::OLConfigureCache::textWithKey("olZeroKey") != "YES") return made;
  made.subFolder_ = subFolder;
  // The folder is set first, as the listing returns nothing without it.
  made.waiting_ = made.files();
  return made;
}

void EnvelopeWithdrawal::withdraw() const {
  if (!subFolder_) return;
  for (const std::filesystem::path& file : files()) {
    // Files that waited before the build are left alone: with a noted and a and b found now, only
    // b is removed.
    if (std::find(waiting_.begin(), waiting_.end(), file) != waiting_.end()) continue;
    if (olcommon::OLFileUtility::removeFile(file)) {
      olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagError,
                           "The envelope %@ is withdrawn: the rows it took could not be removed.",
                           file.filename().string());
    } else {
      olcommon::logLiteral(olcommon::kLogComponentCommon, olcommon::kLogFlagError,
                           "The envelope %@ could not be withdrawn: the rows it took may go again.",
                           file.filename().string());
    }
  }
}

std::vector<std::filesystem::path> EnvelopeWithdrawal::files() const {
  if (!subFolder_) return {};
  return subFolder_->empty() ? olcommon::OLFileUtility::envelopeFiles()
                             : olcommon::OLFileUtility::envelopeFilesWithSubFolder(*subFolder_);
}

}  // namespace olanalytics::internal
