/*
 * Tells by its file type whether an entry is foreign and removes it.
 */
#include "OLCommon/internal/EnvelopeEntries.h"

#include <system_error>

#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"

namespace olcommon::internal {

bool removeForeignEnvelopeEntry(const std::filesystem::path& path) {
  std::error_code error;
  // A link to a regular file is still seen as a link here. If the status cannot be read, the entry
  // counts as absent.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return false;
  if (OLFileUtility::removeFile(path)) {
    logLiteral(kLogComponentCommon, kLogFlagWarning, "The envelope %@ is not a regular file; it was removed.",
               path.filename().string());
  }
  return true;
}

}  // namespace olcommon::internal
