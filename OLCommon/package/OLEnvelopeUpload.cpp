// Which envelope files wait, whether a new envelope may be built, and the start of an upload.

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/OLFileUtility.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/network/OLNetworkWork.h"
#include "OLCommon/package/OLEnvelopeBuild.h"
#include "OLCommon/package/OLEnvelopeSubFolder.h"

namespace olcommon {
namespace fs = std::filesystem;
namespace {

// The files that still exist, oldest first.
std::vector<fs::path> validateEnvelopeFiles(std::vector<fs::path> files) {
  // Files gone since the listing are dropped first, so that the sort by creation time compares
  // only files just seen to exist.
  std::erase_if(files, [](const fs::path& file) { return !OLFileUtility::isExistAtPath(file); });
  OLFileUtility::sortFileWithCreatedTime(files);
  return files;
}

// Deletes the oldest files until `limit` remain.
void keepNewest(std::vector<fs::path>& files, std::size_t limit, bool warn) {
  // Relies on the oldest-first order: of 5 files with a limit of 3, the files at 0 and 1 go. The
  // comparison comes first because the unsigned difference would wrap below zero.
  const std::size_t excess = files.size() > limit ? files.size() - limit : 0;
  for (std::size_t i = 0; i < excess; ++i) {
    if (warn) logKeyed(kLogComponentCommon, kLogFlagWarning, "common_envelope_warn1", limit, files[i].filename().string());
    OLFileUtility::removeFile(files[i]);
  }
  files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(excess));
}

}  // namespace

// Listing also deletes: each subfolder is cut to its own limit on the way, even when isReadyBuild
// only asks whether files wait. The result is grouped by subfolder, not sorted by time across
// them.
std::vector<fs::path> OLEnvelopeBuild::envelopeFilesForSubFolders() {
  std::vector<fs::path> all;
  for (const auto& [name, maxCount] : OLEnvelopeSubFolder::sharedInstance().envelopeSubFolderDic()) {
    std::vector<fs::path> files = validateEnvelopeFiles(OLFileUtility::envelopeFilesWithSubFolder(name));
    keepNewest(files, static_cast<std::size_t>(maxCount), false);
    all.insert(all.end(), files.begin(), files.end());
  }
  return all;
}

bool OLEnvelopeBuild::isReadyBuild() {
  if (jobRunning_) {
    logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug1");
    return false;
  }
  // Offline alone does not refuse a build; the access string must be empty as well.
  if (OLUtils::accessString().empty() && OLConfigureCache::sharedInstance().eNetStatus() == 0) {
    logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug2");
    return false;
  }
  // The subfolders are listed, and so trimmed, only when the main folder has no waiting files.
  if (!validateEnvelopeFiles(OLFileUtility::envelopeFiles()).empty() || !envelopeFilesForSubFolders().empty()) {
    logKeyed(kLogComponentCommon, kLogFlagDebug, "common_envelope_debug3");
    // Files left by a failed or offline run go now: no new build would start them.
    startUploadIfIdle();
    return false;
  }
  return true;
}

void OLEnvelopeBuild::preparePerformLog() {
  std::vector<fs::path> files = validateEnvelopeFiles(OLFileUtility::envelopeFiles());
  std::vector<fs::path> subFolderFiles = envelopeFilesForSubFolders();
  if (files.empty() && subFolderFiles.empty()) return;
  // Cut before the subfolder files join, so these do not count towards this limit and are not
  // deleted by it.
  keepNewest(files, kMaxWaitingFiles, true);
  files.insert(files.end(), subFolderFiles.begin(), subFolderFiles.end());
  OLFileUtility::sortFileWithCreatedTime(files);
  // Set before the job is queued, so that from here on isReadyBuild and startUploadIfIdle refuse a
  // second one.
  jobRunning_ = true;
  // The queued closure owns the job, while the job gets only a weak reference to this builder and
  // does not keep it alive.
  networkerQueue_.addOperation([work = std::make_shared<OLNetworkWork>(std::move(files), weak_from_this())] { work->main(); });
}

void OLEnvelopeBuild::startUploadIfIdle() {
  if (!jobRunning_ && OLConfigureCache::sharedInstance().eNetStatus() != 0) preparePerformLog();
}

}  // namespace olcommon
